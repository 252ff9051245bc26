/*
 * Maps caption ids to INI key names and turns them into text from the current language's file,
 * falling back to the key. The constructor fills the code and key maps. Load picks the language
 * from the per-user INI, else the settings file, and opens the dialog when both are blank.
 * SelectLanguage runs the dialog through the Host, maps the chosen row to a language id and writes
 * its code back. GetString rereads the language file on every call.
 */
#include "app/LangStringTable.h"

#include <array>

#include "core/AppPaths.h"
#include "core/IniValues.h"
#include "platform/CLocale.h"
#include "platform/Ini.h"
#include "platform/UserInterface.h"

namespace {

// Ids are dense from here: kKeys[0] is id 1000, kKeys[2] (MENU_DICOM_IMPORT) is id 1002, and the
// last of the 168 keys is id 1167.
constexpr int FIRST_STRING_ID = 1000;

// Keys of the string ids 1000, 1001, ... in order.
constexpr std::array<const char*, 168> kKeys = {
    "MENU_FILE_OPEN",
    "MENU_EXIT_APP",
    "MENU_DICOM_IMPORT",
    "MENU_TIFF_IMPORT",
    "MENU_WRITE_VOL",
    "MENU_WRITE_RAW",
    "TOOLTIP_FILE",
    "RIBTAB_VIEW",
    "RIBTAB_EDIT",
    "RIBTAB_ANA",
    "RIBTAB_EXTFUNC",
    "RIBTAB_ENV",
    "RIBCAT_VIEWPOS",
    "RIBBTN_VIEWPOS_FRONT",
    "RIBBTN_VIEWPOS_BACK",
    "RIBBTN_VIEWPOS_LEFT",
    "RIBBTN_VIEWPOS_RIGHT",
    "RIBBTN_VIEWPOS_TOP",
    "RIBBTN_VIEWPOS_BOTTOM",
    "RIBBTN_VIEWPOS_RESET",
    "RIBCAT_ROI",
    "RIBBTN_ROI_MAINBTN",
    "RIBBTN_ROI_EXTRACT",
    "RIBBTN_ROI_RESET",
    "RIBCAT_MPR",
    "RIBBTN_MPR_MAINBTN",
    "RIBBTN_MPR_FRONT",
    "RIBBTN_MPR_ALPHA",
    "RIBCAT_MIP",
    "RIBBTN_MIP_MAINBTN",
    "RIBCAT_CLIPBD",
    "RIBBTN_CLIPBD_MAINBTN",
    "RIBCAT_HISTORY",
    "RIBBTN_HISTORY_INIT",
    "RIBBTN_HISTORY_UNDO",
    "RIBBTN_HISTORY_REDO",
    "RIBCAT_REGIONSEL",
    "RIBBTN_REGIONSEL_MAINBTN",
    "RIBCAT_REGIONEDIT",
    "RIBBTN_REGIONEDIT_EXTRACT",
    "RIBBTN_REGIONEDIT_REMOVE",
    "RIBCAT_MEASURE",
    "RIBBTN_MEASURE_LINE",
    "RIBBTN_MEASURE_POLYLINE",
    "RIBBTN_MEASURE_ANGLE",
    "RIBBTN_MEASURE_COLOR",
    "RIBBTN_MEASURE_HIDDEN",
    "RIBBTN_MEASURE_CLEAR",
    "RIBCAT_PROPERTY",
    "RIBBTN_PROPERTY_MAINBTN",
    "RIBCAT_SHADOW",
    "RIBBTN_SHADOW_MAINBTN",
    "RIBBTN_SHADOW_ONOFF",
    "RIBCAT_SHADOWENV",
    "RIBBTN_SHADOWENV_DARKNESS",
    "RIBBTN_SHADOWENV_SHARPNESS",
    "RIBCAT_WINDOW",
    "RIBBTN_WINDOW_SLICEVIEW",
    "RIBBTN_WINDOW_COLORMAPCTL",
    "RIBBTN_WINDOW_COLORMAPPRESET",
    "RIBCAT_QUALITY",
    "RIBBTN_QUALITY_HIGHPERFORMANCE",
    "RIBBTN_QUALITY_HIGHQUALITY",
    "RIBCAT_LIGHTING",
    "RIBBTN_LIGHTING_ENV",
    "RIBBTN_LIGHTING_DIFF",
    "RIBCAT_BGCOLOR",
    "RIBBTN_BGCOLOR_MAINBTN",
    "WND_COLORMAPCTRL_TABNORMAL",
    "WND_COLORMAPCTRL_TABMPR1",
    "WND_COLORMAPCTRL_TABMPR2",
    "WND_COLORMAPCTRL_TABMPR3",
    "WND_DCM_TITLE",
    "WND_DCM_LABEL",
    "WND_TIFF_TITLE",
    "WND_TIFF_LABEL",
    "PROPCAT_VOLUME",
    "PROPLABEL_ALLVOLUME",
    "PROPLABEL_VISIBLEVOLUME",
    "PROPLABEL_HIDDENVOLUME",
    "PROPLABEL_ROIVOLUME",
    "ERROR_INIT_APP",
    "ERROR_READ_CANCEL",
    "ERROR_VOLUME_INIT",
    "ERROR_UP_GRAD",
    "ERROR_UP_VIEWLABEL",
    "ERROR_UP_VIEWGRAD",
    "ERROR_READ_DICOM",
    "ERROR_READ_TIFF",
    "WARN_LUT_DELETE",
    "ERROR_CONNECT_DB",
    "ERROR_GET_LUTLIST",
    "ERROR_LUT_READ",
    "ERROR_LUT_SAVE",
    "ERROR_LUT_RENAME",
    "ERROR_LUT_DELETE",
    "ERROR_LUT_DELETE_TOO_LESS",
    "ERROR_LUT_SET_DEFAULT",
    "ERROR_LUT_GET_DEFAULT",
    "ERROR_LUT_SET",
    "ERROR_MPRLUT_SET",
    "WARN_ROI_RESET",
    "WARN_ROI_RESET2",
    "ERROR_ROI_SET",
    "ERROR_ROI_CLEAR",
    "ERROR_CAPTURE",
    "ERROR_CAPTURE_TIMEOUT",
    "ERROR_CLIPBOARD",
    "WARN_DEFORM_UNDEFINED",
    "WARN_FIXED_UNDEFINED",
    "WARN_INVALID_MESH",
    "WARN_MESH_COMPLECATE",
    "ERROR_CREATE_MESH",
    "WARN_ACTPT_UNDEFINED",
    "WARN_MEASURE_CLEAR",
    "ERROR_STEREO",
    "ERROR_EDIT_LEAVE",
    "ERROR_EDIT_ELIM",
    "ERROR_COMMON",
    "WARN_LUT_NO_NAME",
    "WARN_LUT_DUPLICATE_NAME",
    "LUT_COLORPT_ADD",
    "LUT_CREATE_COLOR_PRESET",
    "LUT_CREATE_COLOR_PRESET_MPR",
    "LUT_COLORPT_EDIT",
    "LUT_COLORPT_DELETE",
    "LUT_LUTPRESET_RENAME",
    "LUT_LUTPRESET_DEFAULT",
    "LUT_LUTPRESET_DELETE",
    "LUT_MULTIPRESET_PREFIX",
    "HISELEM_REMOVE",
    "HISELEM_EXTRACT",
    "HISELEM_DRILL",
    "HISELEM_REPAIR",
    "HISELEM_RESTORE",
    "HISELEM_RESTORE_MASK",
    "STEP1_TITLE",
    "STEP1_SEL_MAN_LOWER_PT",
    "STEP1_AJUST_POS",
    "STEP1_SCAN_RANGE",
    "STEP2_TITLE",
    "STEP2_START_DEFINE",
    "STEP2_ADD",
    "STEP2_AJUST",
    "STEP2_RIVERSE",
    "STEP2_DELETE",
    "STEP3_TITLE",
    "STEP3_2SEG",
    "STEP3_3SEG",
    "STEP3_INIT",
    "STEP3_ALPHA",
    "STEP3_ALPHA_FIB",
    "STEP4_TITLE",
    "STEP4_CALC",
    "STEP4_SHOW_VEC",
    "STEP4_SHOW_PARTIAL_SURF",
    "STEP4_SHOW_ERROR",
    "STEP4_ERROR_TH",
    "TOOLS_TITLE",
    "TOOLS_LINES",
    "TOOLS_CLEAR",
    "TOOLS_VESSEL_DEF",
    "TOOLS_CENTER_SEG",
    "TOOLS_CENTER_SEG_LONG",
    "TOOLS_CLIPBOARD",
    "STL_FIB",
    "STL_FIB_GUIDE",
    "STL_MAN",
};

const char* const kBlanks = " \t\r\n\v\f";

// Strips leading and trailing blanks; an all-blank string becomes empty. For "  EN  " b is 2 and
// the last non-blank is at 3, so substr(2, 2) yields "EN".
void TrimInPlace(std::string& s) {
  const size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string::npos) {
    s.clear();
    return;
  }
  s = s.substr(b, s.find_last_not_of(kBlanks) - b + 1);
}

} // namespace

LangStringTable::LangStringTable() {
  m_langCodes[LANG_JP] = "JP";
  m_langCodes[LANG_EN] = "EN";
  for (size_t i = 0; i < kKeys.size(); ++i) m_stringKeys[FIRST_STRING_ID + static_cast<int>(i)] = kKeys[i];
}

void LangStringTable::Load(const std::string& /*settingsPath*/) {
  std::string lang = platform::IniReadString(g_strSettingsIni, "UserData", "Lang");
  std::string userLang;
  // The per-user INI is read only when a Host is set and its path is non-empty.
  if (m_pHost && !m_pHost->UserIniPath().empty())
    userLang = platform::IniReadString(m_pHost->UserIniPath(), "UserData", "Lang");
  TrimInPlace(userLang);
  // A non-blank per-user value wins over the settings file's.
  if (!userLang.empty()) lang = userLang;
  TrimInPlace(lang);
  if (lang.empty()) {
    // Neither file names a language, so the start-up dialog chooses and stores one, and the code
    // match below is skipped.
    SelectLanguage(true);
    return;
  }
  // The match is exact and case-sensitive. A value that matches no code leaves m_nCurLang
  // unchanged, which is LANG_JP on a fresh table.
  for (const auto& [id, code] : m_langCodes) {
    if (lang == code) m_nCurLang = id;
  }
}

std::string LangStringTable::GetString(int id) {
  std::string dir;
  // Without a language directory there is no file to read, so the bare key is returned.
  if (!ReadLangDir(g_strSettingsIni, dir)) return GetKey(id);
  // The directory is joined as returned, with no separator added: for LANG_EN the file is dir
  // followed by "EN.ini".
  const std::string file = dir + m_langCodes[m_nCurLang] + ".ini";
  // operator[] inserts an empty key for an unknown id. That id then takes the empty-key branch and
  // returns the empty key.
  const std::string key = m_stringKeys[id];
  // An id without a key has no text: reading an empty key name would pick
  // up a stray "=value" line.
  const std::string text = key.empty() ? std::string() : platform::IniReadString(file, "RZSTR", key);
  return text.empty() ? GetKey(id) : text;
}

std::string LangStringTable::GetKey(int id) { return m_stringKeys[id]; }

void LangStringTable::SelectLanguage(bool startup) {
  // Without a Host there is no dialog and nothing changes.
  if (!m_pHost) return;
  int selected = DialogInitialSelection(m_nCurLang);
  // Cancel keeps the current language and writes nothing.
  if (!m_pHost->RunLanguageDialog(m_nCurLang, selected)) return;
  const std::vector<int>& ids = DialogLanguageIds();
  // A dialog closed with nothing selected chooses nothing.
  if (selected < 0 || static_cast<size_t>(selected) >= ids.size()) return;
  // The index is a dialog row, not a language id: row 0 is LANG_EN and row 1 is LANG_JP.
  m_nCurLang = ids[static_cast<size_t>(selected)];

  std::string& userIni = m_pHost->UserIniPath();
  // The Host's path is trimmed in place, so both the blank test and later users of the path see it
  // trimmed.
  TrimInPlace(userIni);
  // Writing to the file that Load reads first keeps the choice in force at the next start.
  const std::string& target = userIni.empty() ? g_strSettingsIni : userIni;
  platform::IniWriteString(target, "UserData", "Lang", m_langCodes[m_nCurLang]);

  // The prompt appears only for a menu change. Yes closes the main window through the Host; No
  // leaves the program running.
  if (!startup && platform::UI().AskYesNo("Please restart the application to apply the language settings.",
                                          "Restart the application"))
    m_pHost->CloseMainWindow();
}

const std::vector<int>& LangStringTable::DialogLanguageIds() {
  // Row order of the dialog; DialogLanguageNames lists the names in the same order.
  static const std::vector<int> ids = {LANG_EN, LANG_JP};
  return ids;
}

const std::vector<std::string>& LangStringTable::DialogLanguageNames() {
  static const std::vector<std::string> names = {"English", "Japanese"};
  return names;
}

int LangStringTable::DialogInitialSelection(int currentLang) {
  const std::vector<int>& ids = DialogLanguageIds();
  int selection = 0;
  // There is no break, so the last matching row wins. With currentLang LANG_JP (1) the result is
  // 1; an unknown id gives 0, the English row.
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == currentLang) selection = static_cast<int>(i);
  return selection;
}

std::string LangStringTable::CaptionWithValue(const std::string& text, double value) {
  // A value of 12.34 yields the text followed by " : 12.3mm".
  return text + platform::FormatC(" : %.1fmm", value);
}
