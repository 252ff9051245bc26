// Identifiers of the application shell: the view timers, the commands of the
// main menu and the accelerators, the product name and version shown in the
// caption and the About box, and the usage page. Shared by the frame, the
// views and the application object.
#pragma once

// View timers (one per pane) and their period.
inline constexpr int TIMER_OPENGL_VIEW = 1;
inline constexpr int TIMER_CONTROL_PANEL = 2;
inline constexpr int TIMER_FEATURE_VIEW = 3;
inline constexpr int TIMER_PERIOD_MS = 30;
// The frame's own wake-up for drawing the views again after they lost their
// pictures (the view timers may be stopped then).
inline constexpr int TIMER_VIEW_REPAIR = 4;

// Command identifiers. wxWidgets takes menu identifiers below 32768 only.
// The document's commands (ID_OPEN_RAW_DATA and the others, declared with
// the document) keep their numbers there; their menu items carry the number
// less MENU_ID_OFFSET. The frame's commands keep the last digits of their
// usual numbers, and the shell's own commands take the toolkit's stock
// identifiers (which CMainFrame.cpp checks).
inline constexpr int MENU_ID_OFFSET = 20000;
constexpr int MenuIdOfCommand(int commandId) { return commandId - MENU_ID_OFFSET; }
constexpr int CommandOfMenuId(int menuId) { return menuId + MENU_ID_OFFSET; }
// Commands of the frame.
inline constexpr int ID_USAGE_WEB = 12801;
inline constexpr int ID_SET_LANGUAGE = 12803;
// Commands of the application shell.
inline constexpr int ID_FILE_OPEN = 5000; // Ctrl+O
inline constexpr int ID_FILE_SAVE = 5003; // Ctrl+S: deliberately does nothing
inline constexpr int ID_APP_EXIT = 5006;
inline constexpr int ID_APP_ABOUT = 5014;

inline constexpr const char* PRODUCT_NAME = "Trelvan";
#ifdef TRELVAN_VERSION
inline constexpr const char* PRODUCT_VERSION = TRELVAN_VERSION;
#else
inline constexpr const char* PRODUCT_VERSION = "0.0";
#endif

// The product's usage page ("/usage/" of its web site).
inline constexpr const char* USAGE_WEB_URL = "https://trelvan.org/usage/";
