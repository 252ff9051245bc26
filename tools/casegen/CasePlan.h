// CasePlan: a plan for the generated case, worked out from its known geometry
// (CaseGeometry), so that a new user opens the demo case and sees a plan and
// its analysis at once: the Step1 points on the lower border of the mandible
// body and their plane, two cutting planes across the arch facing the chin,
// and two fibula segments arranged between three joints on the arch. The
// plan is set on a document and written through the document's own profile
// writer, so that the planner reads it back exactly.
#pragma once

#include <string>

class CRZBasicFrameworkDoc;

namespace casegen {

// Sets the plan on a document that has loaded a generated case (either
// size; positions follow from the loaded volumes). Call with no lock held
// and no worker running. False, with a message in error, when a step of the
// plan is refused (it then may be partly set).
bool SetCasePlan(CRZBasicFrameworkDoc& doc, std::string& error);

// Loads the case in caseFolder (man.raw, fib.raw, ...) with the program files
// of programRoot (its bin/, Mendora.ini, lookup tables and object.mvr; see
// WriteProgramFiles), sets the plan and saves it as caseFolder/profile.ini
// (replacing any earlier one).
// Points the process's program and settings paths at programRoot.
bool WriteCasePlan(const std::string& caseFolder, const std::string& programRoot, std::string& error);

} // namespace casegen
