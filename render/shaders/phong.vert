// phong.vert
// Passes the model-space position (the modelview matrix stays the identity
// while the views draw), the normal, the current colour and the volume
// texture coordinate to the fragment stage.

varying vec3 position;
varying vec3 normal;
varying vec4 color;

void main() {
  position = vec3(gl_ModelViewMatrix * gl_Vertex);
  normal = normalize(gl_NormalMatrix * gl_Normal);
  color = gl_Color;
  gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
  gl_Position = ftransform();
}
