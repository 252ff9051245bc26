# Writes OUT: a C++ source that holds the shader files FRAG and VERT as
# string literals (see ShaderSources.h). Run with cmake -P.
function(to_literal path var)
  file(READ ${path} text)
  # One raw string literal; the delimiter cannot occur in GLSL.
  set(${var} "R\"trelvan_glsl(${text})trelvan_glsl\"" PARENT_SCOPE)
endfunction()
to_literal(${FRAG} frag)
to_literal(${VERT} vert)
file(WRITE ${OUT}.tmp
"// Generated from render/shaders at build time; do not edit.
#include \"render/ShaderSources.h\"

const char* const kPhongFragmentSource = ${frag};
const char* const kPhongVertexSource = ${vert};
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
