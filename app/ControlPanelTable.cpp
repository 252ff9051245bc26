/*
 * Keeps the control panel's form as two static tables and answers lookups into them. kTable has
 * one row per control, ordered by its y coordinate in dialog units. kCaptionOrder lists the ids
 * whose captions come from the language table. FindPanelControl walks kTable row by row and
 * returns a pointer into it. That pointer stays valid for the whole run, because the vector is
 * never changed.
 */
#include "app/ControlPanelTable.h"

namespace {

using K = PanelControlKind;
// Every unaddressed label row uses this id, so ids are not unique across the table as a whole.
constexpr int U = IDC_STATIC_UNNAMED;

// Each row reads id, kind, template text, caption string id, x, y, width, height, then flags. A
// radio row flagged PANEL_GROUP_START opens a new group, so 1033/1040 and 1003/1004 form two
// separate pairs. The scan range slider, the Step2 radios and the flip and delete buttons start
// disabled, and button 1041 starts hidden. The ScanRange and MaxTH labels have string id 0, so no
// caption replaces their template text.
const std::vector<PanelControl> kTable = {
    {1055, K::GroupBox, "視点", 1012, 7, 7, 178, 35, 0},
    {1015, K::Button, "前", 1013, 13, 21, 26, 15, 0},
    {1020, K::Button, "後", 1014, 41, 21, 25, 15, 0},
    {1016, K::Button, "左", 1015, 67, 21, 26, 15, 0},
    {1017, K::Button, "右", 1016, 94, 21, 27, 15, 0},
    {1018, K::Button, "上", 1017, 122, 21, 25, 15, 0},
    {1019, K::Button, "下", 1018, 148, 21, 25, 15, 0},
    {1056, K::GroupBox, "Step1. 下顎下縁平面定義", 1136, 7, 46, 178, 44, 0},
    {1037, K::Button, "下顎下縁点選択", 1137, 12, 57, 55, 14, 0},
    {1043, K::LabelCentre, "ScanRange : 2.0mm", 0, 71, 59, 83, 10, 0},
    {1039, K::Slider, "", 0, 78, 69, 48, 17, PANEL_DISABLED},
    {1038, K::CheckBox, "位置調整", 1138, 14, 73, 56, 13, 0},
    {1057, K::GroupBox, "Step2. 切断面定義", 1140, 7, 93, 178, 39, 0},
    {1046, K::CheckBox, "定義開始", 1141, 13, 103, 43, 13, 0},
    {1033, K::Radio, "面追加", 1142, 61, 104, 31, 10, PANEL_DISABLED | PANEL_GROUP_START},
    {1040, K::Radio, "面調整", 1143, 95, 104, 30, 10, PANEL_DISABLED},
    {1048, K::Button, "選択切断面を反転", 1144, 12, 116, 54, 14, PANEL_DISABLED},
    {1047, K::Button, "選択切断面を削除", 1145, 70, 116, 54, 14, PANEL_DISABLED},
    {1058, K::GroupBox, "Step3. セグメント配置", 1146, 7, 133, 178, 50, 0},
    {1021, K::Slider, "", 0, 115, 145, 49, 19, 0},
    {1003, K::Radio, "2分割", 1147, 16, 147, 33, 10, PANEL_GROUP_START},
    {1004, K::Radio, "3分割", 1148, 53, 147, 33, 10, 0},
    {1063, K::Label, "不透明度", 1150, 90, 148, 30, 10, 0},
    {1002, K::Button, "初期化", 1149, 26, 158, 34, 14, 0},
    {1022, K::Slider, "", 0, 115, 163, 49, 17, 0},
    {1064, K::LabelRight, "不透明度(腓骨)", 1151, 67, 165, 47, 10, 0},
    {1059, K::GroupBox, "Step4. 形状誤差解析", 1152, 7, 184, 178, 47, 0},
    {1034, K::Button, "形状誤差算出", 1153, 11, 197, 64, 14, 0},
    {1031, K::CheckBox, "ベクトル表示", 1154, 79, 197, 45, 13, 0},
    {1044, K::Label, "MaxTH : 5.0mm", 0, 124, 200, 56, 10, 0},
    {1032, K::Slider, "", 0, 116, 212, 67, 17, 0},
    {1036, K::CheckBox, "誤差表示", 1156, 78, 214, 40, 13, 0},
    {1035, K::CheckBox, "下顎骨部分曲面", 1155, 12, 215, 57, 13, 0},
    {1060, K::GroupBox, "ツール", 1158, 7, 232, 178, 50, 0},
    {1050, K::Button, "計測値クリア", 1160, 50, 240, 54, 14, 0},
    {1049, K::CheckBox, "線分計測", 1159, 10, 241, 39, 13, 0},
    {1053, K::CheckBox, "血管定義開始", 1161, 115, 242, 63, 10, 0},
    {1052, K::Button, "伸縮", 1163, 97, 258, 22, 14, 0},
    {1000, K::EditReadOnly, "", 0, 138, 259, 45, 14, 0},
    {1051, K::Edit, "", 0, 63, 260, 18, 12, 0},
    {U, K::Label, "mm", 0, 80, 261, 12, 12, 0},
    {U, K::Label, "FPS", 0, 123, 262, 14, 11, 0},
    {1065, K::Label, "中セグメント両端を", 1162, 10, 262, 54, 12, 0},
    {1030, K::EditMultiLine, "", 0, 7, 284, 178, 85, 0},
    {1045, K::Button, "クリップボードへコピー", 1164, 107, 369, 78, 14, 0},
    {1061, K::GroupBox, "Analyze", 0, 6, 383, 178, 52, 0},
    {U, K::Label, "La", 0, 15, 398, 13, 10, 0},
    {1001, K::EditReadOnly, "", 0, 29, 396, 23, 14, 0},
    {U, K::Label, "mm", 0, 54, 398, 11, 10, 0},
    {U, K::Label, "Lb", 0, 67, 398, 13, 10, 0},
    {1005, K::EditReadOnly, "", 0, 81, 396, 22, 14, 0},
    {U, K::Label, "mm", 0, 105, 398, 11, 10, 0},
    {U, K::Label, "Lc", 0, 119, 398, 13, 10, 0},
    {1006, K::EditReadOnly, "", 0, 133, 396, 22, 14, 0},
    {U, K::Label, "mm", 0, 157, 398, 11, 10, 0},
    {U, K::Label, "Da", 0, 15, 417, 13, 10, 0},
    {1007, K::EditReadOnly, "", 0, 29, 415, 23, 14, 0},
    {U, K::Label, "mm", 0, 54, 417, 11, 10, 0},
    {U, K::Label, "Db", 0, 67, 417, 13, 10, 0},
    {1008, K::EditReadOnly, "", 0, 81, 415, 23, 14, 0},
    {U, K::Label, "mm", 0, 106, 417, 11, 10, 0},
    {U, K::Label, "Dc", 0, 119, 417, 13, 10, 0},
    {1009, K::EditReadOnly, "", 0, 133, 415, 23, 14, 0},
    {U, K::Label, "mm", 0, 158, 417, 11, 10, 0},
    {1062, K::GroupBox, "STL Export", 0, 7, 441, 178, 60, 0},
    {1010, K::Button, "腓骨表面生成", 1165, 15, 455, 62, 14, 0},
    {1011, K::CheckBox, "Node", 0, 82, 456, 30, 13, 0},
    {1012, K::CheckBox, "Line", 0, 114, 456, 26, 13, 0},
    {1013, K::CheckBox, "Surface", 0, 143, 456, 39, 13, 0},
    {1041, K::Button, "腓骨用ガイド生成", 1166, 21, 481, 62, 14, PANEL_HIDDEN},
    {1042, K::Button, "下顎骨表面生成(移植前)", 1167, 95, 481, 81, 14, 0},
};

// Holds exactly the rows with a nonzero string id, 37 of them. Their order differs from the form's
// in places: 1002 comes before 1063, 1035 before 1036, and 1049 before 1050.
const std::vector<int> kCaptionOrder = {1055, 1015, 1020, 1016, 1017, 1018, 1019, 1056, 1037, 1038, 1057, 1046, 1033,
                                        1040, 1048, 1047, 1058, 1003, 1004, 1002, 1063, 1064, 1059, 1034, 1031, 1035,
                                        1036, 1060, 1049, 1050, 1053, 1065, 1052, 1045, 1010, 1041, 1042};

} // namespace

const std::vector<PanelControl>& ControlPanelTable() { return kTable; }

const std::vector<int>& ControlPanelCaptionOrder() { return kCaptionOrder; }

// Returns null for -1, since that id would otherwise match whichever unnamed label comes first.
// For any other id it returns the first row with a matching id, found by a linear scan. For
// example, 1039 yields the disabled scan range slider, and 1014, which has no row, yields null.
const PanelControl* FindPanelControl(int id) {
  if (id == IDC_STATIC_UNNAMED) return nullptr;
  for (const PanelControl& c : kTable)
    if (c.id == id) return &c;
  return nullptr;
}
