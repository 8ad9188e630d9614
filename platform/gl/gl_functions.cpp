/*
 * Fills a function table for the context current on the calling thread, empties it again, and
 * turns GL error codes into exceptions. Initialize loads addresses first, because the version and
 * extension readers query the GL through the table's own entries. Two constant tables tie version
 * numbers and extension names to the flag members, and both loading and Close walk them, so a flag
 * with a row is set and cleared without code of its own. CheckError relies on ClearError to empty
 * the error state and on GLErrorName for its message.
 */
#include "platform/gl/gl_functions.h"

#include <EGL/egl.h>

#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

using TGLFlag = bool TGLExtensionsAndEntryPoints::*;

// Pairs an extension's full GL name with a pointer to its flag member, so one loop can set or
// clear the flag on whichever table object it is given.
struct TGLExtensionFlag {
  const char* Name;
  TGLFlag Flag;
};

using TFunctionTable = TGLExtensionsAndEntryPoints;

// A new extension needs a row here as well as a member in the class; without the row its flag
// stays false even when the context lists the name. Row order has no effect.
const TGLExtensionFlag kExtensionFlags[] = {
    {"GL_ARB_depth_clamp", &TFunctionTable::ARB_depth_clamp},
    {"GL_ARB_depth_texture", &TFunctionTable::ARB_depth_texture},
    {"GL_ARB_multitexture", &TFunctionTable::ARB_multitexture},
    {"GL_ARB_pixel_buffer_object", &TFunctionTable::ARB_pixel_buffer_object},
    {"GL_ARB_texture_buffer_object", &TFunctionTable::ARB_texture_buffer_object},
    {"GL_ARB_texture_compression_rgtc", &TFunctionTable::ARB_texture_compression_rgtc},
    {"GL_ARB_texture_cube_map", &TFunctionTable::ARB_texture_cube_map},
    {"GL_ARB_texture_cube_map_array", &TFunctionTable::ARB_texture_cube_map_array},
    {"GL_ARB_texture_float", &TFunctionTable::ARB_texture_float},
    {"GL_ARB_texture_multisample", &TFunctionTable::ARB_texture_multisample},
    {"GL_ARB_texture_rectangle", &TFunctionTable::ARB_texture_rectangle},
    {"GL_ARB_texture_rg", &TFunctionTable::ARB_texture_rg},
    {"GL_ARB_vertex_buffer_object", &TFunctionTable::ARB_vertex_buffer_object},
    {"GL_ATI_texture_compression_3dc", &TFunctionTable::ATI_texture_compression_3dc},
    {"GL_ATI_texture_float", &TFunctionTable::ATI_texture_float},
    {"GL_EXT_multisample", &TFunctionTable::EXT_multisample},
    {"GL_EXT_packed_depth_stencil", &TFunctionTable::EXT_packed_depth_stencil},
    {"GL_EXT_packed_float", &TFunctionTable::EXT_packed_float},
    {"GL_EXT_texture3D", &TFunctionTable::EXT_texture3D},
    {"GL_EXT_texture_array", &TFunctionTable::EXT_texture_array},
    {"GL_EXT_texture_compression_latc", &TFunctionTable::EXT_texture_compression_latc},
    {"GL_EXT_texture_compression_s3tc", &TFunctionTable::EXT_texture_compression_s3tc},
    {"GL_EXT_texture_filter_anisotropic", &TFunctionTable::EXT_texture_filter_anisotropic},
    {"GL_EXT_texture_integer", &TFunctionTable::EXT_texture_integer},
    {"GL_EXT_texture_object", &TFunctionTable::EXT_texture_object},
    {"GL_EXT_texture_shared_exponent", &TFunctionTable::EXT_texture_shared_exponent},
    {"GL_EXT_texture_sRGB", &TFunctionTable::EXT_texture_sRGB},
    {"GL_ARB_texture_non_power_of_two", &TFunctionTable::ARB_texture_non_power_of_two},
    {"GL_EXT_bgra", &TFunctionTable::EXT_bgra},
    {"GL_EXT_direct_state_access", &TFunctionTable::EXT_direct_state_access},
    {"GL_NV_texture_compression_vtc", &TFunctionTable::NV_texture_compression_vtc},
    {"GL_SGIS_generate_mipmap", &TFunctionTable::SGIS_generate_mipmap},
    {"GL_SGIS_texture_lod", &TFunctionTable::SGIS_texture_lod},
    {"GL_ARB_texture_compression", &TFunctionTable::ARB_texture_compression},
    {"GL_EXT_texture_edge_clamp", &TFunctionTable::EXT_texture_edge_clamp},
    {"GL_EXT_texture_lod", &TFunctionTable::EXT_texture_lod},
    {"GL_NV_depth_buffer_float", &TFunctionTable::NV_depth_buffer_float},
    {"GL_NV_float_buffer", &TFunctionTable::NV_float_buffer},
    {"GL_NV_multisample_filter_hint", &TFunctionTable::NV_multisample_filter_hint},
    {"GL_NV_primitive_restart", &TFunctionTable::NV_primitive_restart},
    {"GL_NV_texture_shader", &TFunctionTable::NV_texture_shader},
    {"GL_NV_texture_shader3", &TFunctionTable::NV_texture_shader3},
    {"GL_NV_fog_distance", &TFunctionTable::NV_fog_distance},
    {"GL_EXT_compiled_vertex_array", &TFunctionTable::EXT_compiled_vertex_array},
    {"GL_ARB_point_parameters", &TFunctionTable::ARB_point_parameters},
    {"GL_ARB_shader_objects", &TFunctionTable::ARB_shader_objects},
};

// The lowest version, major then minor, at which the flag becomes true.
struct TGLVersionFlag {
  int Major, Minor;
  TGLFlag Flag;
};

const TGLVersionFlag kVersionFlags[] = {
    {1, 0, &TFunctionTable::VERSION_1_0}, {1, 1, &TFunctionTable::VERSION_1_1}, {1, 2, &TFunctionTable::VERSION_1_2}, {1, 3, &TFunctionTable::VERSION_1_3},
    {1, 4, &TFunctionTable::VERSION_1_4}, {1, 5, &TFunctionTable::VERSION_1_5}, {2, 0, &TFunctionTable::VERSION_2_0}, {2, 1, &TFunctionTable::VERSION_2_1},
    {3, 0, &TFunctionTable::VERSION_3_0}, {3, 1, &TFunctionTable::VERSION_3_1}, {3, 2, &TFunctionTable::VERSION_3_2}, {3, 3, &TFunctionTable::VERSION_3_3},
    {4, 0, &TFunctionTable::VERSION_4_0}, {4, 1, &TFunctionTable::VERSION_4_1}, {4, 2, &TFunctionTable::VERSION_4_2},
};

// Pending errors are dropped up to this many: a lost context may report one
// for ever.
constexpr int kMaxPendingErrors = 64;

}  // namespace

// Closing first means that a table loaded again for another context keeps no flags from the
// earlier one, which matters because ReadExtensions only ever sets flags to true.
void TGLExtensionsAndEntryPoints::Initialize() {
  Close();
  for (TGLEntryBase* entry : FEntries) entry->SetProc(eglGetProcAddress(entry->Name()));
  // A non-null address proves nothing about a current context, so the version query serves as the
  // test: it gives null when there is none.
  const GLubyte* version = GetString(GL_VERSION);
  if (!version) {
    // The entries already hold addresses here; clearing them makes later calls raise instead of
    // reaching the loader's stubs.
    Close();
    throw EOpenGLError("Initialize: no OpenGL context is current on this thread");
  }
  // Must run before ReadExtensions, which picks its query by VERSION_3_0.
  ReadVersion();
  ReadExtensions();
  FInitialized = true;
}

void TGLExtensionsAndEntryPoints::ReadVersion() {
  // "4.5 (Compatibility Profile) Mesa 22.3.6": major.minor lead the text.
  int major = 0, minor = 0;
  const char* text = reinterpret_cast<const char*>(GetString(GL_VERSION));
  // Text that does not begin with two numbers leaves the version flags as Close left them, all
  // false.
  if (std::sscanf(text, "%d.%d", &major, &minor) != 2) return;
  // The minor number counts only when the majors are equal: 3.0 sets VERSION_2_1 because 3 > 2,
  // though 0 < 1, but leaves VERSION_3_1 false.
  for (const TGLVersionFlag& v : kVersionFlags)
    this->*v.Flag = major > v.Major || (major == v.Major && minor >= v.Minor);
}

void TGLExtensionsAndEntryPoints::ReadExtensions() {
  FExtensionNames.clear();
  // From 3.0 on names are fetched one at a time by index, which needs no splitting.
  if (VERSION_3_0) {
    GLint count = 0;
    GetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
      const GLubyte* name = GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
      if (name) FExtensionNames.emplace_back(reinterpret_cast<const char*>(name));
    }
  } else if (const GLubyte* list = GetString(GL_EXTENSIONS)) {
    // Before 3.0 the names come as one space-separated text.
    std::istringstream words(reinterpret_cast<const char*>(list));
    for (std::string name; words >> name;) FExtensionNames.push_back(name);
  }
  // Whole names are compared, so a name that merely begins like another cannot set its flag. Names
  // without a row set nothing but stay available through ExtensionNames.
  for (const std::string& name : FExtensionNames)
    for (const TGLExtensionFlag& e : kExtensionFlags)
      if (name == e.Name) this->*e.Flag = true;
}

// Works on a table that was never loaded and may be repeated. FDebug keeps its value.
void TGLExtensionsAndEntryPoints::Close() {
  for (TGLEntryBase* entry : FEntries) entry->SetProc(nullptr);
  for (const TGLVersionFlag& v : kVersionFlags) this->*v.Flag = false;
  for (const TGLExtensionFlag& e : kExtensionFlags) this->*e.Flag = false;
  FExtensionNames.clear();
  FInitialized = false;
}

void TGLExtensionsAndEntryPoints::ClearError() {
  // Each GetError call returns one recorded error and resets it, so the empty loop drains them
  // through its condition alone.
  for (int i = 0; i < kMaxPendingErrors && GetError() != GL_NO_ERROR; ++i) {
  }
}

void TGLExtensionsAndEntryPoints::CheckError() {
  const GLenum error = GetError();
  if (error == GL_NO_ERROR) return;
  // The first error is already held in a local, so draining the others loses nothing from the
  // message and keeps them from being blamed on a later call.
  ClearError();
  throw EOpenGLError("OpenGL error " + GLErrorName(error));
}

std::string GLErrorName(GLenum error) {
  const char* name = nullptr;
  switch (error) {
    case GL_NO_ERROR: name = "GL_NO_ERROR"; break;
    case GL_INVALID_ENUM: name = "GL_INVALID_ENUM"; break;
    case GL_INVALID_VALUE: name = "GL_INVALID_VALUE"; break;
    case GL_INVALID_OPERATION: name = "GL_INVALID_OPERATION"; break;
    case GL_STACK_OVERFLOW: name = "GL_STACK_OVERFLOW"; break;
    case GL_STACK_UNDERFLOW: name = "GL_STACK_UNDERFLOW"; break;
    case GL_OUT_OF_MEMORY: name = "GL_OUT_OF_MEMORY"; break;
    case GL_INVALID_FRAMEBUFFER_OPERATION: name = "GL_INVALID_FRAMEBUFFER_OPERATION"; break;
    case GL_CONTEXT_LOST: name = "GL_CONTEXT_LOST"; break;
    default: break;
  }
  // Room for the longest result: "0x", eight digits and the terminator take 11 characters.
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(error));
  // 0x0500 gives "GL_INVALID_ENUM (0x0500)"; a code without a case, such as 0x1234, gives "unknown
  // error 0x1234".
  return name ? std::string(name) + " (" + hex + ")" : std::string("unknown error ") + hex;
}
