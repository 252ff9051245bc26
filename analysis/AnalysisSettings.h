// The [AppData] keys of the settings file (g_strSettingsIni) that the shape
// analysis reads, each read when it is needed so that an edited settings
// file takes effect at the next pass.
#pragma once

class ShapeAnalyzer;

// mm between curve samples and between grid rows: SamplingLength (default
// 1.0). A value that is not finite or not above 0 gives the default.
float ReadSamplingLength();

// The search settings into the analyzer: AutoSearch_ExsertLimit,
// AutoSearch_sampling_mm, AutoSearch_A, _B and _C (a missing key keeps the
// value held), AutoSearch_TargetSearchStep (default 3) and
// AutoSearch_DrawDetail (default 1, 0 turns the detail off). Returns the
// AutoSearch switch (default 1; 0 means a requested search does not start).
bool ReadAutoSearchSettings(ShapeAnalyzer& analyzer);
