// ShaderContract: the values shared by the shader program and the code that
// draws with it: the modes of the uniform `flag`, the colourings of the
// uniform `state`, the array limits of the fragment shader and the texture
// unit of every sampler. No OpenGL header is needed to use them.
#pragma once

// Uniform `flag`: 0 selects surface shading, any other value volume shading.
constexpr int FLAG_SURFACE = 0;
constexpr int FLAG_VOLUME = 1;
constexpr int FLAG_VOLUME_SLICES = 2;

// Uniform `state`: the colouring of one row of slices.
constexpr int MAIN_NORMAL = 0;
constexpr int MAIN_PLAN1 = 1;
constexpr int MAIN_PLAN2 = 2;
constexpr int MAIN_PLAN3 = 3;
constexpr int MAIN_CUT_SEG2 = 5;
constexpr int MAIN_CUT_SEG3 = 6;
constexpr int SUB_NORMAL = 10;
constexpr int SUB_PLAN_SEG2 = 15;
constexpr int SUB_PLAN_SEG3 = 16;

// Array sizes of the plane uniforms.
constexpr int MAX_CUT_PLANE_NUM = 32;
constexpr int MAX_SEG_NUM = 6;
constexpr int MAX_SEG_PLANE_NUM = 12;

// Texture units (GL_TEXTURE0 + n) and, by the same number, the entry of
// g_textureNames that names the texture bound there.
constexpr int UNIT_MANDIBLE_GRAY = 0;
constexpr int UNIT_MANDIBLE_LUT = 4;
constexpr int UNIT_MANDIBLE_GRAD = 18;
constexpr int UNIT_FIBULA_GRAY = 5;
constexpr int UNIT_FIBULA_LUT = 9;
constexpr int UNIT_FIBULA_GRAD = 19;
constexpr int UNIT_FIBULA_MASK = 12;
constexpr int UNIT_FIBULA_ERROR = 13;
constexpr int UNIT_ERROR_LUT = 14;
// Each volume's intensity again (luminance) beside a mark of the voxels
// below its lookup table (alpha: 1 there, 0 elsewhere), so that such voxels,
// and their blend with their neighbours, stay transparent. Units that hold
// nothing else.
constexpr int UNIT_MANDIBLE_BELOW_LUT = 1;
constexpr int UNIT_FIBULA_BELOW_LUT = 6;
// Number of texture names generated for the units above.
constexpr int TEXTURE_NAME_COUNT = 20;

// True for the states that colour the mandible volume (cutting planes, the
// lower-border bands and the mandible textures apply to them).
constexpr bool IsMandibleState(int state) {
  return state == MAIN_NORMAL || state == MAIN_CUT_SEG2 || state == MAIN_CUT_SEG3;
}
