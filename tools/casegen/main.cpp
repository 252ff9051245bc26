// trelvan_casegen: writes the synthetic case, a whole program tree around
// it, or the shipped data files (lookup tables and settings file).
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/casegen/CaseFiles.h"
#include "tools/casegen/CasePlan.h"

#ifndef TRELVAN_SOURCE_DATA_DIR
#define TRELVAN_SOURCE_DATA_DIR ""
#endif

namespace {

// Usage goes to stdout for --help and to stderr on an error.
void Usage(std::FILE* to) {
  std::fprintf(
      to,
      "usage: trelvan_casegen [--tiny | --demo] [--plan] --tree <root> [--data <folder>]\n"
      "       trelvan_casegen [--tiny | --demo] [--plan] --case <folder> [--data <folder>]\n"
      "       trelvan_casegen --data-files <folder>\n"
      "\n"
      "  --tree <root>        whole tree: <root>/bin/, <root>/Mendora.ini, object.lut, fib.lut,\n"
      "                       object.mvr, lang/*.ini (from the data folder) and the case in <root>/case/\n"
      "  --case <folder>      the case files only: man.raw, man.raw.txt, fib.raw, fib.raw.txt, contour.txt\n"
      "  --data-files <dir>   writes object.lut, fib.lut and Mendora.ini (the shipped versions)\n"
      "  --tiny               small volumes for tests (default): mandible 64x64x32, fibula 32x32x128\n"
      "  --demo               realistic volumes: mandible 400x400x200 at 0.4 mm, fibula 160x160x400 at 0.8 mm\n"
      "  --plan               also writes the case's profile.ini with a plan: the Step1 points and plane,\n"
      "                       two cutting planes and two arranged segments\n"
      "  --data <folder>      where the shipped files are copied from (default %s)\n",
      TRELVAN_SOURCE_DATA_DIR);
}

// The plan of a case folder written on its own: the case is loaded with
// program files laid out for the purpose in a temporary folder.
bool WritePlanBesideProgramFiles(const std::string& caseFolder, const std::string& data, std::string& error) {
  // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the template must end
  // in exactly these six characters. It is written through data(), which works because std::string
  // storage is contiguous.
  std::string tmpl = (std::filesystem::temp_directory_path() / "trelvan-casegen-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) {
    error = "no temporary folder for the program files";
    return false;
  }
  std::vector<std::string> notes;
  // The && runs the plan only once the program files exist. error keeps the message of whichever
  // step failed.
  const bool ok =
      casegen::WriteProgramFiles(tmpl, data, notes, error) && casegen::WriteCasePlan(caseFolder, tmpl, error);
  std::error_code ec;
  // The folder is removed whether or not the steps succeeded. ec absorbs any removal failure, so
  // it cannot change the result.
  std::filesystem::remove_all(tmpl, ec);
  return ok;
}

} // namespace

int main(int argc, char** argv) {
  casegen::CaseSize size = casegen::CaseSize::Tiny;
  std::string tree, caseFolder, dataFiles;
  std::string data = TRELVAN_SOURCE_DATA_DIR;
  bool plan = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // value takes the next argument and advances i, so the loop skips it. A flag given last, with
    // no value, ends the program with code 2.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "trelvan_casegen: %s needs a value\n", a.c_str());
        return false;
      }
      out = argv[++i];
      return true;
    };
    // A later size flag overrides an earlier one.
    if (a == "--tiny") {
      size = casegen::CaseSize::Tiny;
    } else if (a == "--demo") {
      size = casegen::CaseSize::Demo;
    } else if (a == "--plan") {
      plan = true;
    } else if (a == "--tree") {
      if (!value(tree)) return 2;
    } else if (a == "--case") {
      if (!value(caseFolder)) return 2;
    } else if (a == "--data") {
      if (!value(data)) return 2;
    } else if (a == "--data-files") {
      if (!value(dataFiles)) return 2;
    } else if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    } else {
      std::fprintf(stderr, "trelvan_casegen: unknown argument %s\n", a.c_str());
      Usage(stderr);
      return 2;
    }
  }
  // Each non-empty string adds 1, so exactly one mode must be chosen: "--tree r --case c" counts 2
  // and is rejected. --plan is refused with --data-files, which writes no case.
  const int modes = !tree.empty() + !caseFolder.empty() + !dataFiles.empty();
  if (modes != 1 || (plan && !dataFiles.empty())) {
    Usage(stderr);
    return 2;
  }

  std::string error;
  bool ok = false;
  // Exit codes are 0 for success, 1 for a failed write and 2 for bad arguments.
  if (!dataFiles.empty()) {
    ok = casegen::WriteDataFiles(dataFiles, error);
    if (ok) std::printf("Wrote object.lut, fib.lut and Mendora.ini to %s\n", dataFiles.c_str());
  } else if (!caseFolder.empty()) {
    ok = casegen::WriteCase(caseFolder, size, error);
    if (ok)
      std::printf("Wrote the %s case to %s\n", size == casegen::CaseSize::Demo ? "demo" : "tiny", caseFolder.c_str());
  } else {
    std::vector<std::string> notes;
    ok = casegen::WriteTree(tree, size, data, notes, error);
    // The notes are printed even when the tree failed, ahead of the error message.
    for (const std::string& n : notes) std::printf("Note: %s\n", n.c_str());
    if (ok)
      std::printf("Wrote the %s tree to %s (case in %s/case)\n", size == casegen::CaseSize::Demo ? "demo" : "tiny",
                  tree.c_str(), tree.c_str());
  }
  if (ok && plan) {
    // In tree mode the plan loads the case from tree/case/ with the tree itself as the program
    // root. In case mode the program files are first laid out from data in a temporary folder.
    ok = tree.empty() ? WritePlanBesideProgramFiles(caseFolder, data, error)
                      : casegen::WriteCasePlan(tree + "/case/", tree, error);
    if (ok)
      std::printf("Wrote the plan to %s/profile.ini\n", tree.empty() ? caseFolder.c_str() : (tree + "/case").c_str());
  }
  if (!ok) {
    std::fprintf(stderr, "trelvan_casegen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
