#pragma once
// The OpenGL function table of one context: the entry points the engine calls
// and the version and extension flags it tests. Initialize loads it for the
// context current on the calling thread; Close returns it to unloaded entries
// (each raising EOpenGLError when called) and cleared flags.
//
// What a context offers is read from the flags, never from an entry's address:
// Mesa's loader hands out a dispatch stub for any name beginning with "gl".
//
// Threads: a table belongs to one context; it is used by the thread on which
// that context is current (see thread_gl_table.h).

#include "platform/gl/gl_entry.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <string>
#include <vector>

class TGLExtensionsAndEntryPoints {
  // Declared first: every entry below registers itself here on construction.
  std::vector<TGLEntryBase*> FEntries;

public:
  TGLExtensionsAndEntryPoints() = default;
  TGLExtensionsAndEntryPoints(const TGLExtensionsAndEntryPoints&) = delete;
  TGLExtensionsAndEntryPoints& operator=(const TGLExtensionsAndEntryPoints&) = delete;

  // Loads every entry through the platform's loader and sets the flags: the
  // versions up to the one GL_VERSION reports, the extensions the context lists.
  // EOpenGLError when no context is current on the calling thread (the table
  // is then left closed).
  void Initialize();
  // Every entry unloaded, every flag cleared, FInitialized false.
  void Close();

  // Drops every pending GL error.
  void ClearError();
  // Reads the GL error state; when an error is pending, drops the rest and
  // raises EOpenGLError naming it ("OpenGL error GL_INVALID_ENUM (0x0500)").
  void CheckError();

  // The entries this table declares, in declaration order.
  const std::vector<TGLEntryBase*>& Entries() const { return FEntries; }
  // The extension names the context listed at Initialize ("GL_ARB_texture_rg").
  const std::vector<std::string>& ExtensionNames() const { return FExtensionNames; }

  bool FInitialized = false;
  // Set by the engine's callers that want every call checked; the table itself
  // never reads it.
  bool FDebug = false;

  // Versions: each is set when the context's version is at least that one.
  bool VERSION_1_0 = false, VERSION_1_1 = false, VERSION_1_2 = false, VERSION_1_3 = false,
       VERSION_1_4 = false, VERSION_1_5 = false, VERSION_2_0 = false, VERSION_2_1 = false,
       VERSION_3_0 = false, VERSION_3_1 = false, VERSION_3_2 = false, VERSION_3_3 = false,
       VERSION_4_0 = false, VERSION_4_1 = false, VERSION_4_2 = false;

  // What the window-system layer offers (set by the platform context from its
  // EGL display; Initialize and Close leave them alone).
  bool W_ARB_pixel_format = false, W_ARB_multisample = false, W_ARB_create_context = false,
       W_ARB_pbuffer = false, W_ATI_pixel_format_float = false, W_EXT_create_context_es2_profile = false,
       W_EXT_swap_control = false;

  // Extensions, each set when the context lists "GL_" followed by its name.
  bool ARB_depth_clamp = false, ARB_depth_texture = false, ARB_multitexture = false, ARB_pixel_buffer_object = false,
       ARB_texture_buffer_object = false, ARB_texture_compression_rgtc = false,
       ARB_texture_cube_map = false, ARB_texture_cube_map_array = false, ARB_texture_float = false,
       ARB_texture_multisample = false, ARB_texture_rectangle = false, ARB_texture_rg = false,
       ARB_vertex_buffer_object = false;
  bool ATI_texture_compression_3dc = false, ATI_texture_float = false;
  bool EXT_multisample = false, EXT_packed_depth_stencil = false, EXT_packed_float = false,
       EXT_texture3D = false, EXT_texture_array = false, EXT_texture_compression_latc = false,
       EXT_texture_compression_s3tc = false, EXT_texture_filter_anisotropic = false,
       EXT_texture_integer = false, EXT_texture_object = false, EXT_texture_shared_exponent = false,
       EXT_texture_sRGB = false;
  bool ARB_texture_non_power_of_two = false, EXT_bgra = false, EXT_direct_state_access = false,
       NV_texture_compression_vtc = false, SGIS_generate_mipmap = false, SGIS_texture_lod = false;
  bool ARB_texture_compression = false, EXT_texture_edge_clamp = false, EXT_texture_lod = false;
  bool NV_depth_buffer_float = false, NV_float_buffer = false, NV_multisample_filter_hint = false,
       NV_primitive_restart = false, NV_texture_shader = false, NV_texture_shader3 = false;
  bool NV_fog_distance = false;
  bool EXT_compiled_vertex_array = false, ARB_point_parameters = false, ARB_shader_objects = false;

  // Errors and queries.
  TGLEntry<GLenum()> GetError{FEntries, "glGetError"};
  TGLEntry<const GLubyte*(GLenum)> GetString{FEntries, "glGetString"};
  TGLEntry<const GLubyte*(GLenum, GLuint)> GetStringi{FEntries, "glGetStringi"};
  TGLEntry<void(GLenum, GLint*)> GetIntegerv{FEntries, "glGetIntegerv"};
  TGLEntry<void(GLenum, GLfloat*)> GetFloatv{FEntries, "glGetFloatv"};
  TGLEntry<void(GLenum, GLdouble*)> GetDoublev{FEntries, "glGetDoublev"};
  TGLEntry<void()> Finish{FEntries, "glFinish"};
  TGLEntry<void()> Flush{FEntries, "glFlush"};

  // Capabilities and fixed-function state.
  TGLEntry<void(GLenum)> Enable{FEntries, "glEnable"};
  TGLEntry<void(GLenum)> Disable{FEntries, "glDisable"};
  TGLEntry<GLboolean(GLenum)> IsEnabled{FEntries, "glIsEnabled"};
  TGLEntry<void(GLenum, GLuint)> Enablei{FEntries, "glEnablei"};
  TGLEntry<void(GLenum, GLuint)> Disablei{FEntries, "glDisablei"};
  TGLEntry<void(GLenum)> EnableClientState{FEntries, "glEnableClientState"};
  TGLEntry<void(GLenum)> DisableClientState{FEntries, "glDisableClientState"};
  TGLEntry<void(GLuint)> DisableVertexAttribArray{FEntries, "glDisableVertexAttribArray"};
  TGLEntry<void(GLbitfield)> PushAttrib{FEntries, "glPushAttrib"};
  TGLEntry<void()> PopAttrib{FEntries, "glPopAttrib"};
  TGLEntry<void(GLenum, GLenum)> Hint{FEntries, "glHint"};
  TGLEntry<void(GLenum, GLclampf)> AlphaFunc{FEntries, "glAlphaFunc"};
  TGLEntry<void(GLenum, GLenum)> BlendFunc{FEntries, "glBlendFunc"};
  TGLEntry<void(GLenum, GLenum, GLenum, GLenum)> BlendFuncSeparate{FEntries, "glBlendFuncSeparate"};
  TGLEntry<void(GLenum)> BlendEquation{FEntries, "glBlendEquation"};
  TGLEntry<void(GLenum, GLenum)> BlendEquationSeparate{FEntries, "glBlendEquationSeparate"};
  TGLEntry<void(GLfloat, GLfloat, GLfloat, GLfloat)> BlendColor{FEntries, "glBlendColor"};
  TGLEntry<void(GLenum, GLenum)> ClampColor{FEntries, "glClampColor"};
  TGLEntry<void(GLenum)> DepthFunc{FEntries, "glDepthFunc"};
  TGLEntry<void(GLboolean)> DepthMask{FEntries, "glDepthMask"};
  TGLEntry<void(GLdouble, GLdouble)> DepthRange{FEntries, "glDepthRange"};
  TGLEntry<void(GLenum, const GLdouble*)> ClipPlane{FEntries, "glClipPlane"};
  TGLEntry<void(GLenum)> CullFace{FEntries, "glCullFace"};
  TGLEntry<void(GLenum)> FrontFace{FEntries, "glFrontFace"};
  TGLEntry<void(GLenum, GLenum)> PolygonMode{FEntries, "glPolygonMode"};
  TGLEntry<void(GLfloat, GLfloat)> PolygonOffset{FEntries, "glPolygonOffset"};
  TGLEntry<void(GLfloat)> LineWidth{FEntries, "glLineWidth"};
  TGLEntry<void(GLint, GLushort)> LineStipple{FEntries, "glLineStipple"};
  TGLEntry<void(GLfloat)> PointSize{FEntries, "glPointSize"};
  TGLEntry<void(GLenum, GLfloat)> PointParameterf{FEntries, "glPointParameterf"};
  TGLEntry<void(GLenum, const GLfloat*)> PointParameterfv{FEntries, "glPointParameterfv"};
  TGLEntry<void(GLenum)> LogicOp{FEntries, "glLogicOp"};
  TGLEntry<void(GLboolean, GLboolean, GLboolean, GLboolean)> ColorMask{FEntries, "glColorMask"};
  TGLEntry<void(GLuint, GLboolean, GLboolean, GLboolean, GLboolean)> ColorMaski{FEntries, "glColorMaski"};
  TGLEntry<void(GLenum, GLint, GLuint)> StencilFunc{FEntries, "glStencilFunc"};
  TGLEntry<void(GLenum, GLenum, GLint, GLuint)> StencilFuncSeparate{FEntries, "glStencilFuncSeparate"};
  TGLEntry<void(GLenum, GLenum, GLenum)> StencilOp{FEntries, "glStencilOp"};
  TGLEntry<void(GLenum, GLenum, GLenum, GLenum)> StencilOpSeparate{FEntries, "glStencilOpSeparate"};
  TGLEntry<void(GLuint)> StencilMask{FEntries, "glStencilMask"};
  TGLEntry<void(GLenum, GLuint)> StencilMaskSeparate{FEntries, "glStencilMaskSeparate"};
  TGLEntry<void(GLint, GLint, GLsizei, GLsizei)> Scissor{FEntries, "glScissor"};
  TGLEntry<void(GLint, GLint, GLsizei, GLsizei)> Viewport{FEntries, "glViewport"};
  TGLEntry<void(GLfloat, GLboolean)> SampleCoverage{FEntries, "glSampleCoverage"};
  TGLEntry<void(GLuint, GLbitfield)> SampleMaski{FEntries, "glSampleMaski"};
  TGLEntry<void(GLenum)> ProvokingVertex{FEntries, "glProvokingVertex"};
  TGLEntry<void(GLuint)> PrimitiveRestartIndex{FEntries, "glPrimitiveRestartIndex"};
  TGLEntry<void(GLenum, GLint)> PixelStorei{FEntries, "glPixelStorei"};
  TGLEntry<void(GLenum, GLfloat)> PixelStoref{FEntries, "glPixelStoref"};

  // Lights, materials and the current colour.
  TGLEntry<void(GLenum, GLenum, const GLfloat*)> Lightfv{FEntries, "glLightfv"};
  TGLEntry<void(GLenum, GLenum, const GLfloat*)> Materialfv{FEntries, "glMaterialfv"};
  TGLEntry<void(GLenum, GLenum, GLint)> Materiali{FEntries, "glMateriali"};
  TGLEntry<void(const GLfloat*)> Color4fv{FEntries, "glColor4fv"};
  TGLEntry<void(GLfloat, GLfloat, GLfloat)> Color3f{FEntries, "glColor3f"};
  TGLEntry<void(GLuint, const GLfloat*)> VertexAttrib4fv{FEntries, "glVertexAttrib4fv"};
  TGLEntry<void(GLuint, GLfloat, GLfloat, GLfloat)> VertexAttrib3f{FEntries, "glVertexAttrib3f"};
  TGLEntry<void(GLuint, const GLfloat*)> VertexAttrib3fv{FEntries, "glVertexAttrib3fv"};
  TGLEntry<GLint(GLuint, const GLchar*)> GetAttribLocation{FEntries, "glGetAttribLocation"};
  TGLEntry<void(GLfloat, GLfloat, GLfloat, GLfloat)> Color4f{FEntries, "glColor4f"};
  TGLEntry<void(const GLfloat*)> Color3fv{FEntries, "glColor3fv"};

  // Matrices.
  TGLEntry<void(GLenum)> MatrixMode{FEntries, "glMatrixMode"};
  TGLEntry<void(const GLfloat*)> LoadMatrixf{FEntries, "glLoadMatrixf"};
  TGLEntry<void()> LoadIdentity{FEntries, "glLoadIdentity"};
  TGLEntry<void()> PushMatrix{FEntries, "glPushMatrix"};
  TGLEntry<void()> PopMatrix{FEntries, "glPopMatrix"};

  // Drawing and the frame buffer.
  TGLEntry<void(GLfloat, GLfloat, GLfloat, GLfloat)> ClearColor{FEntries, "glClearColor"};
  TGLEntry<void(GLdouble)> ClearDepth{FEntries, "glClearDepth"};
  TGLEntry<void(GLint)> ClearStencil{FEntries, "glClearStencil"};
  TGLEntry<void(GLbitfield)> Clear{FEntries, "glClear"};
  TGLEntry<void(GLenum)> Begin{FEntries, "glBegin"};
  TGLEntry<void()> End{FEntries, "glEnd"};
  TGLEntry<void(GLfloat, GLfloat)> Vertex2f{FEntries, "glVertex2f"};
  TGLEntry<void(GLfloat, GLfloat, GLfloat)> Vertex3f{FEntries, "glVertex3f"};
  TGLEntry<void(const GLfloat*)> Vertex3fv{FEntries, "glVertex3fv"};
  TGLEntry<void(const GLfloat*)> Normal3fv{FEntries, "glNormal3fv"};
  TGLEntry<void(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)> ReadPixels{FEntries, "glReadPixels"};
  TGLEntry<void(GLenum, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei)> CopyTexSubImage2D{
      FEntries, "glCopyTexSubImage2D"};
  TGLEntry<void(GLenum)> ReadBuffer{FEntries, "glReadBuffer"};
  TGLEntry<void(GLenum, GLuint)> BindFramebuffer{FEntries, "glBindFramebuffer"};
  TGLEntry<void(GLenum, GLuint)> BindRenderbuffer{FEntries, "glBindRenderbuffer"};

  // Client-side vertex arrays (compiled vertex arrays lock a range of them).
  TGLEntry<void(GLint, GLenum, GLsizei, const void*)> VertexPointer{FEntries, "glVertexPointer"};
  TGLEntry<void(GLenum, GLsizei, const void*)> NormalPointer{FEntries, "glNormalPointer"};
  TGLEntry<void(GLint, GLenum, GLsizei, const void*)> ColorPointer{FEntries, "glColorPointer"};
  TGLEntry<void(GLenum, GLint, GLsizei)> DrawArrays{FEntries, "glDrawArrays"};
  TGLEntry<void(GLenum, GLsizei, GLenum, const void*)> DrawElements{FEntries, "glDrawElements"};
  TGLEntry<void(GLint, GLsizei)> LockArraysEXT{FEntries, "glLockArraysEXT"};
  TGLEntry<void()> UnlockArraysEXT{FEntries, "glUnlockArraysEXT"};

  // One-dimensional evaluators.
  TGLEntry<void(GLenum, GLfloat, GLfloat, GLint, GLint, const GLfloat*)> Map1f{FEntries, "glMap1f"};
  TGLEntry<void(GLfloat)> EvalCoord1f{FEntries, "glEvalCoord1f"};

  // Display lists.
  TGLEntry<GLboolean(GLuint)> IsList{FEntries, "glIsList"};
  TGLEntry<GLuint(GLsizei)> GenLists{FEntries, "glGenLists"};
  TGLEntry<void(GLuint, GLsizei)> DeleteLists{FEntries, "glDeleteLists"};
  TGLEntry<void(GLuint, GLenum)> NewList{FEntries, "glNewList"};
  TGLEntry<void()> EndList{FEntries, "glEndList"};
  TGLEntry<void(GLuint)> CallList{FEntries, "glCallList"};
  TGLEntry<void(GLuint)> ListBase{FEntries, "glListBase"};
  TGLEntry<void(GLsizei, GLenum, const void*)> CallLists{FEntries, "glCallLists"};

  // Immediate-mode geometry and matrix products (the extruded glyph lists and
  // the text that calls them).
  TGLEntry<void(GLfloat, GLfloat, GLfloat)> Normal3f{FEntries, "glNormal3f"};
  TGLEntry<void(GLfloat, GLfloat, GLfloat)> Translatef{FEntries, "glTranslatef"};
  TGLEntry<void(GLfloat, GLfloat, GLfloat)> Scalef{FEntries, "glScalef"};
  TGLEntry<void(GLfloat, GLfloat, GLfloat, GLfloat)> Rotatef{FEntries, "glRotatef"};

  // Textures.
  TGLEntry<GLboolean(GLuint)> IsTexture{FEntries, "glIsTexture"};
  TGLEntry<void(GLsizei, GLuint*)> GenTextures{FEntries, "glGenTextures"};
  TGLEntry<void(GLsizei, const GLuint*)> DeleteTextures{FEntries, "glDeleteTextures"};
  TGLEntry<void(GLenum, GLuint)> BindTexture{FEntries, "glBindTexture"};
  TGLEntry<void(GLenum)> ActiveTexture{FEntries, "glActiveTexture"};
  TGLEntry<void(GLenum, GLenum, GLint)> TexParameteri{FEntries, "glTexParameteri"};
  TGLEntry<void(GLenum, GLenum, GLfloat)> TexParameterf{FEntries, "glTexParameterf"};
  TGLEntry<void(GLenum, GLenum, const GLfloat*)> TexParameterfv{FEntries, "glTexParameterfv"};
  TGLEntry<void(GLenum, GLenum, GLint)> TexEnvi{FEntries, "glTexEnvi"};
  TGLEntry<void(GLenum, GLenum, const GLfloat*)> TexEnvfv{FEntries, "glTexEnvfv"};
  TGLEntry<void(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)> TexImage2D{
      FEntries, "glTexImage2D"};
  TGLEntry<void(GLenum, GLint, GLenum, GLenum, void*)> GetTexImage{FEntries, "glGetTexImage"};
  TGLEntry<void(GLenum)> GenerateMipmap{FEntries, "glGenerateMipmap"};
  TGLEntry<void(GLuint, GLuint)> BindSampler{FEntries, "glBindSampler"};
  TGLEntry<void(GLenum, GLint, GLint, GLsizei, GLint, GLenum, GLenum, const void*)> TexImage1D{FEntries,
                                                                                                "glTexImage1D"};
  TGLEntry<void(GLenum, GLint, GLint, GLsizei, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)> TexImage3D{
      FEntries, "glTexImage3D"};
  TGLEntry<void(GLenum, GLint, GLenum, GLsizei, GLint, GLsizei, const void*)> CompressedTexImage1D{
      FEntries, "glCompressedTexImage1D"};
  TGLEntry<void(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*)> CompressedTexImage2D{
      FEntries, "glCompressedTexImage2D"};
  TGLEntry<void(GLenum, GLint, GLenum, GLsizei, GLsizei, GLsizei, GLint, GLsizei, const void*)>
      CompressedTexImage3D{FEntries, "glCompressedTexImage3D"};
  // By texture name, without binding (EXT_direct_state_access).
  TGLEntry<void(GLuint, GLenum, GLint, GLint, GLsizei, GLint, GLenum, GLenum, const void*)> TextureImage1DEXT{
      FEntries, "glTextureImage1DEXT"};
  TGLEntry<void(GLuint, GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)>
      TextureImage2DEXT{FEntries, "glTextureImage2DEXT"};
  TGLEntry<void(GLuint, GLenum, GLint, GLint, GLsizei, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)>
      TextureImage3DEXT{FEntries, "glTextureImage3DEXT"};
  TGLEntry<void(GLuint, GLenum, GLint, GLenum, GLsizei, GLint, GLsizei, const void*)> CompressedTextureImage1DEXT{
      FEntries, "glCompressedTextureImage1DEXT"};
  TGLEntry<void(GLuint, GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*)>
      CompressedTextureImage2DEXT{FEntries, "glCompressedTextureImage2DEXT"};
  TGLEntry<void(GLuint, GLenum, GLint, GLenum, GLsizei, GLsizei, GLsizei, GLint, GLsizei, const void*)>
      CompressedTextureImage3DEXT{FEntries, "glCompressedTextureImage3DEXT"};
  TGLEntry<void(GLenum, GLenum, GLint*)> GetTexParameteriv{FEntries, "glGetTexParameteriv"};
  TGLEntry<void(GLenum, GLint, GLenum, GLint*)> GetTexLevelParameteriv{FEntries, "glGetTexLevelParameteriv"};
  TGLEntry<void(GLenum, GLint, void*)> GetCompressedTexImage{FEntries, "glGetCompressedTexImage"};
  TGLEntry<void(GLint, GLint)> RasterPos2i{FEntries, "glRasterPos2i"};
  TGLEntry<void(GLsizei, GLsizei, GLenum, GLenum, const void*)> DrawPixels{FEntries, "glDrawPixels"};

  // Texture coordinates, their generation and arrays (routed through the
  // multitexture coordinator).
  TGLEntry<void(GLfloat, GLfloat)> TexCoord2f{FEntries, "glTexCoord2f"};
  TGLEntry<void(const GLfloat*)> TexCoord2fv{FEntries, "glTexCoord2fv"};
  TGLEntry<void(GLfloat, GLfloat, GLfloat)> TexCoord3f{FEntries, "glTexCoord3f"};
  TGLEntry<void(const GLfloat*)> TexCoord3fv{FEntries, "glTexCoord3fv"};
  TGLEntry<void(GLfloat, GLfloat, GLfloat, GLfloat)> TexCoord4f{FEntries, "glTexCoord4f"};
  TGLEntry<void(const GLfloat*)> TexCoord4fv{FEntries, "glTexCoord4fv"};
  TGLEntry<void(GLenum, GLenum, GLfloat)> TexGenf{FEntries, "glTexGenf"};
  TGLEntry<void(GLenum, GLenum, const GLfloat*)> TexGenfv{FEntries, "glTexGenfv"};
  TGLEntry<void(GLenum, GLenum, GLint)> TexGeni{FEntries, "glTexGeni"};
  TGLEntry<void(GLenum, GLenum, const GLint*)> TexGeniv{FEntries, "glTexGeniv"};
  TGLEntry<void(GLint, GLenum, GLsizei, const void*)> TexCoordPointer{FEntries, "glTexCoordPointer"};
  TGLEntry<void(GLenum, GLfloat, GLfloat)> MultiTexCoord2f{FEntries, "glMultiTexCoord2f"};
  TGLEntry<void(GLenum, const GLfloat*)> MultiTexCoord2fv{FEntries, "glMultiTexCoord2fv"};
  TGLEntry<void(GLenum, GLfloat, GLfloat, GLfloat)> MultiTexCoord3f{FEntries, "glMultiTexCoord3f"};
  TGLEntry<void(GLenum, const GLfloat*)> MultiTexCoord3fv{FEntries, "glMultiTexCoord3fv"};
  TGLEntry<void(GLenum, GLfloat, GLfloat, GLfloat, GLfloat)> MultiTexCoord4f{FEntries, "glMultiTexCoord4f"};
  TGLEntry<void(GLenum, const GLfloat*)> MultiTexCoord4fv{FEntries, "glMultiTexCoord4fv"};
  TGLEntry<void(GLenum)> ClientActiveTexture{FEntries, "glClientActiveTexture"};

  // Buffer objects, vertex arrays, programs and queries.
  TGLEntry<GLboolean(GLuint)> IsBuffer{FEntries, "glIsBuffer"};
  TGLEntry<void(GLsizei, GLuint*)> GenBuffers{FEntries, "glGenBuffers"};
  TGLEntry<void(GLsizei, const GLuint*)> DeleteBuffers{FEntries, "glDeleteBuffers"};
  TGLEntry<void(GLenum, GLuint)> BindBuffer{FEntries, "glBindBuffer"};
  TGLEntry<void(GLenum, GLuint, GLuint, GLintptr, GLsizeiptr)> BindBufferRange{FEntries, "glBindBufferRange"};
  TGLEntry<void(GLenum, GLuint, GLuint)> BindBufferBase{FEntries, "glBindBufferBase"};
  TGLEntry<void(GLenum, GLsizeiptr, const void*, GLenum)> BufferData{FEntries, "glBufferData"};
  TGLEntry<void(GLenum, GLintptr, GLsizeiptr, const void*)> BufferSubData{FEntries, "glBufferSubData"};
  TGLEntry<void*(GLenum, GLenum)> MapBuffer{FEntries, "glMapBuffer"};
  TGLEntry<void*(GLenum, GLintptr, GLsizeiptr, GLbitfield)> MapBufferRange{FEntries, "glMapBufferRange"};
  TGLEntry<void(GLenum, GLintptr, GLsizeiptr)> FlushMappedBufferRange{FEntries, "glFlushMappedBufferRange"};
  TGLEntry<GLboolean(GLenum)> UnmapBuffer{FEntries, "glUnmapBuffer"};
  TGLEntry<void(GLuint)> BindVertexArray{FEntries, "glBindVertexArray"};
  TGLEntry<void(GLuint)> UseProgram{FEntries, "glUseProgram"};
  TGLEntry<void(GLenum, GLuint)> BeginQuery{FEntries, "glBeginQuery"};
  TGLEntry<void(GLenum)> EndQuery{FEntries, "glEndQuery"};

  // Fixed-function lighting model, shading, fog, raster position and the
  // selection mode that picking renders in.
  TGLEntry<void(GLenum, const GLfloat*)> LightModelfv{FEntries, "glLightModelfv"};
  TGLEntry<void(GLenum, GLint)> LightModeli{FEntries, "glLightModeli"};
  TGLEntry<void(GLenum)> ShadeModel{FEntries, "glShadeModel"};
  TGLEntry<void(GLenum, GLint)> Fogi{FEntries, "glFogi"};
  TGLEntry<void(GLenum, GLfloat)> Fogf{FEntries, "glFogf"};
  TGLEntry<void(GLenum, const GLfloat*)> Fogfv{FEntries, "glFogfv"};
  TGLEntry<void(GLfloat, GLfloat)> RasterPos2f{FEntries, "glRasterPos2f"};
  TGLEntry<void(GLsizei, GLuint*)> SelectBuffer{FEntries, "glSelectBuffer"};
  TGLEntry<GLint(GLenum)> RenderMode{FEntries, "glRenderMode"};
  TGLEntry<void()> InitNames{FEntries, "glInitNames"};
  TGLEntry<void(GLuint)> PushName{FEntries, "glPushName"};
  TGLEntry<void()> PopName{FEntries, "glPopName"};
  TGLEntry<void(GLuint)> LoadName{FEntries, "glLoadName"};

  // Interleaved client arrays (the mesh's records in one call) and the
  // colour-material binding.
  TGLEntry<void(GLenum, GLsizei, const void*)> InterleavedArrays{FEntries, "glInterleavedArrays"};
  TGLEntry<void(GLenum, GLenum)> ColorMaterial{FEntries, "glColorMaterial"};

private:
  void ReadVersion();
  void ReadExtensions();

  std::vector<std::string> FExtensionNames;
};

// The name of a GL error code ("GL_INVALID_OPERATION"); unknown codes in hex.
std::string GLErrorName(GLenum error);
