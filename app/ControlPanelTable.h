// ControlPanelTable: the control panel's form (left pane): every control with
// its id, kind, template text, caption string id, initial state and its
// rectangle in dialog units, in the form's top-to-bottom order. The
// wxWidgets panel builds its controls from it, the panel's controller and
// the tests read the ids and the initial states from it. Plain data, no
// toolkit; the table is static and lives for the whole run.
#pragma once

#include <vector>

// Control ids of the form.
inline constexpr int IDC_EDIT_FPS = 1000;
inline constexpr int IDC_EDIT_LA = 1001;
inline constexpr int IDC_BTN_INIT_SEGMENTS = 1002;
inline constexpr int IDC_RADIO_TWO_SEGMENTS = 1003;
inline constexpr int IDC_RADIO_THREE_SEGMENTS = 1004;
inline constexpr int IDC_EDIT_LB = 1005;
inline constexpr int IDC_EDIT_LC = 1006;
inline constexpr int IDC_EDIT_DA = 1007;
inline constexpr int IDC_EDIT_DB = 1008;
inline constexpr int IDC_EDIT_DC = 1009;
inline constexpr int IDC_BTN_FIBULA_STL = 1010;
inline constexpr int IDC_CHECK_NODE = 1011;
inline constexpr int IDC_CHECK_LINE = 1012;
inline constexpr int IDC_CHECK_SURFACE = 1013;
inline constexpr int IDC_BTN_VIEW_FRONT = 1015;
inline constexpr int IDC_BTN_VIEW_LEFT = 1016;
inline constexpr int IDC_BTN_VIEW_RIGHT = 1017;
inline constexpr int IDC_BTN_VIEW_TOP = 1018;
inline constexpr int IDC_BTN_VIEW_BOTTOM = 1019;
inline constexpr int IDC_BTN_VIEW_BACK = 1020;
inline constexpr int IDC_SLIDER_OPACITY = 1021;
inline constexpr int IDC_SLIDER_FIBULA_OPACITY = 1022;
inline constexpr int IDC_EDIT_ANALYSIS = 1030;
inline constexpr int IDC_CHECK_VECTORS = 1031;
inline constexpr int IDC_SLIDER_MAX_THRESHOLD = 1032;
inline constexpr int IDC_RADIO_ADD_PLANE = 1033;
inline constexpr int IDC_BTN_SHAPE_ERROR = 1034;
inline constexpr int IDC_CHECK_PARTIAL_SURFACE = 1035;
inline constexpr int IDC_CHECK_ERROR = 1036;
inline constexpr int IDC_BTN_LOWER_BORDER_POINTS = 1037;
inline constexpr int IDC_CHECK_POSITION_ADJUST = 1038;
inline constexpr int IDC_SLIDER_SCAN_RANGE = 1039;
inline constexpr int IDC_RADIO_ADJUST_PLANES = 1040;
inline constexpr int IDC_BTN_GUIDE_STL = 1041;
inline constexpr int IDC_BTN_MANDIBLE_STL = 1042;
inline constexpr int IDC_STATIC_SCAN_RANGE = 1043;
inline constexpr int IDC_STATIC_MAX_THRESHOLD = 1044;
inline constexpr int IDC_BTN_COPY = 1045;
inline constexpr int IDC_CHECK_DEFINE_CUT_PLANES = 1046;
inline constexpr int IDC_BTN_DELETE_PLANE = 1047;
inline constexpr int IDC_BTN_FLIP_PLANE = 1048;
inline constexpr int IDC_CHECK_MEASURE = 1049;
inline constexpr int IDC_BTN_CLEAR_MEASURE = 1050;
inline constexpr int IDC_EDIT_STRETCH = 1051;
inline constexpr int IDC_BTN_STRETCH = 1052;
inline constexpr int IDC_CHECK_VESSEL = 1053;
// A label that no code addresses.
inline constexpr int IDC_STATIC_UNNAMED = -1;

// Size of the form in dialog units.
inline constexpr int CONTROL_PANEL_WIDTH_DU = 196;
inline constexpr int CONTROL_PANEL_HEIGHT_DU = 508;

enum class PanelControlKind {
  GroupBox,
  Button,
  Label,       // left-aligned static text
  LabelCentre, // centred static text
  LabelRight,  // right-aligned static text
  Slider,      // horizontal, no tick marks
  CheckBox,
  Radio,
  Edit,          // single line
  EditReadOnly,  // single line, read-only
  EditMultiLine, // multi-line, read-only
};

// Initial-state flags of a control.
inline constexpr unsigned PANEL_DISABLED = 1u;
inline constexpr unsigned PANEL_HIDDEN = 2u;
inline constexpr unsigned PANEL_GROUP_START = 4u; // first radio button of a group

struct PanelControl {
  int id;
  PanelControlKind kind;
  const char* text;        // template text (UTF-8), shown until a caption replaces it
  int stringId;            // language string of the caption, 0 for none
  int x, y, width, height; // dialog units
  unsigned flags;
};

// Every control of the form, top to bottom.
const std::vector<PanelControl>& ControlPanelTable();
// The controls whose captions come from the language table, in the order the
// initial update sets them.
const std::vector<int>& ControlPanelCaptionOrder();
// The row of id, or null for an id the form does not have.
const PanelControl* FindPanelControl(int id);
