/*
 * Checks that ReadAutoSearchSettings fills a ShapeAnalyzer from the settings file, first from a
 * file holding only the section header and then from one with every key set.
 */
#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"
#include "TestFiles.h"
#include "analysis/AnalysisSettings.h"
#include "core/AppPaths.h"
#include "plan/ShapeAnalyzer.h"

// The search keys: integers with their defaults, floats keeping the value
// held when missing (a missing AutoSearch_C leaves the weight at 0).
TEST(AnalysisSettings, SearchKeys) {
  TempDir dir;
  const std::string saved = g_strSettingsIni;
  // Points the global settings path into the temporary folder so the real file is never touched;
  // the saved path is put back at the end.
  g_strSettingsIni = dir.Path() + "/Mendora.ini";
  ShapeAnalyzer a(nullptr);
  WriteText(g_strSettingsIni, "[AppData]\n");
  EXPECT_TRUE(ReadAutoSearchSettings(a));
  EXPECT_EQ(a.m_targetSearchStep, 3);
  EXPECT_TRUE(a.m_bDrawDetail);
  EXPECT_EQ(a.m_weightA, 1.0f);
  EXPECT_EQ(a.m_weightB, 3.0f);
  EXPECT_EQ(a.m_weightC, 0.0f);
  EXPECT_EQ(a.m_exsertLimit, 2.0f);
  EXPECT_EQ(a.m_samplingMm, 0.5f);
  WriteText(g_strSettingsIni, "[AppData]\nAutoSearch=0\nAutoSearch_TargetSearchStep=7\nAutoSearch_DrawDetail=0\n"
                              "AutoSearch_ExsertLimit=1.5\nAutoSearch_sampling_mm=0.25\nAutoSearch_A=2\n"
                              "AutoSearch_B=4\nAutoSearch_C=0.5\n");
  // With AutoSearch=0 the read returns false, yet the other keys are still read.
  EXPECT_FALSE(ReadAutoSearchSettings(a));
  EXPECT_EQ(a.m_targetSearchStep, 7);
  EXPECT_FALSE(a.m_bDrawDetail);
  EXPECT_EQ(a.m_exsertLimit, 1.5f);
  EXPECT_EQ(a.m_samplingMm, 0.25f);
  EXPECT_EQ(a.m_weightA, 2.0f);
  EXPECT_EQ(a.m_weightB, 4.0f);
  EXPECT_EQ(a.m_weightC, 0.5f);
  g_strSettingsIni = saved;
}
