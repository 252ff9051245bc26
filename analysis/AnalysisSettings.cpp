/*
 * Reads the analysis keys of the [AppData] section from g_strSettingsIni afresh on each call:
 * floats go through ReadIniFloat into a value set beforehand, and integers through
 * platform::IniReadInt with an inline default.
 */
#include "analysis/AnalysisSettings.h"

#include <cmath>

#include "core/AppPaths.h"
#include "core/IniValues.h"
#include "plan/ShapeAnalyzer.h"
#include "platform/Ini.h"

namespace {
constexpr const char* kSection = "AppData";
constexpr float kDefaultSamplingLength = 1.0f; // mm
} // namespace

float ReadSamplingLength() {
  float value = kDefaultSamplingLength;
  ReadIniFloat(g_strSettingsIni, kSection, "SamplingLength", value);
  // NaN, infinity, 0 and -2 all end as 1.0 mm.
  if (!std::isfinite(value) || value <= 0.0f) value = kDefaultSamplingLength;
  return value;
}

bool ReadAutoSearchSettings(ShapeAnalyzer& a) {
  const std::string& file = g_strSettingsIni;
  // The switch is read first but returned last, so every search value is filled in even when the
  // search is switched off.
  const bool enabled = platform::IniReadInt(file, kSection, "AutoSearch", 1) != 0;
  a.m_targetSearchStep = platform::IniReadInt(file, kSection, "AutoSearch_TargetSearchStep", 3);
  a.m_bDrawDetail = platform::IniReadInt(file, kSection, "AutoSearch_DrawDetail", 1) != 0;
  ReadIniFloat(file, kSection, "AutoSearch_ExsertLimit", a.m_exsertLimit);
  ReadIniFloat(file, kSection, "AutoSearch_sampling_mm", a.m_samplingMm);
  ReadIniFloat(file, kSection, "AutoSearch_A", a.m_weightA);
  ReadIniFloat(file, kSection, "AutoSearch_B", a.m_weightB);
  ReadIniFloat(file, kSection, "AutoSearch_C", a.m_weightC);
  return enabled;
}
