// The program's entry: wxWidgets creates the application object and runs it.
#include "app/CRZBasicFrameworkApp.h"

wxIMPLEMENT_APP(CRZBasicFrameworkApp);
