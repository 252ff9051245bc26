// ShaderUniforms: the uniform contract of the shader program. Every value a
// view, the slicer or the text renderer gives the program goes through these
// setters, by the uniform's name in the shader (`flag`, `state`, `eye_vec`,
// the samplers, the plane arrays...). A value is kept until it is set again,
// for both views, as uniforms of one shared program are.
//
// Behind the contract the slice rows draw with volume-only variants of the
// program, each made for one `state` and for whether the cutting planes, the
// lower-border bands and the error colouring can show; the setters keep
// every variant in step with g_shaderProgram, so a variant writes the same
// pixels as the whole program would.
//
// The setters act on the current program at once when it is one of ours;
// UseShaderProgram brings any other of our programs up to date when it
// becomes current. User-interface thread only, with a context current.
#pragma once

#include "core/Vector3f.h"

void SetUniform1i(const char* name, int value);
void SetUniform1f(const char* name, float value);
void SetUniform3f(const char* name, const Vector3f& value);
// count vectors; an array uniform takes at most its declared size.
void SetUniform3fv(const char* name, int count, const Vector3f* values);

// The value last given to an int uniform (its initial value when never set;
// 0 for an unknown name).
int GetUniform1i(const char* name);
// The first vector last given to a vector uniform (zero when never set or
// for an unknown name).
Vector3f GetUniform3f(const char* name);

// Makes g_shaderProgram current with every value set so far. Each view
// calls it when its frame begins: the program made by an earlier set-up may
// still be current in its context (it receives the values too, but only
// g_shaderProgram is the program of both views).
void UseShaderProgram();

// Makes current the program for slice rows of the given state under the
// values set so far (made on first use in the current context).
void UseSliceProgram(int state);

// Whether the intensity volume of a slot (VOLUME_MANDIBLE, VOLUME_FIBULA)
// holds voxels below its lookup table; where none do, the slice rows of
// that volume need not sample the below-table texture. Set by the uploads.
void SetVolumeHasBelowTable(int slot, bool any);

// With false, slice rows draw with g_shaderProgram itself (to compare the
// variants with the whole program); true by default.
void EnableSliceProgramVariants(bool enable);

// Called by InitShaderProgram with its newly linked, current program: every
// uniform returns to its initial value (samplers on their own units, all
// else zero) and is set in the program at once; earlier variants are
// forgotten, earlier programs keep receiving values while current.
void AdoptShaderProgram(unsigned int program);
