/*
 * Stands in for OpenGL and GLU under test: its entry points draw nothing but write each call as
 * text, such as glEnable(GL_BLEND), to a recorder's log, and answer queries from values the test
 * has set. A TRecordingGL binds its two tables, checks that no entry was left out, then makes
 * itself the thread's recorder and installs the tables; its destructor puts the earlier ones back.
 * The entries are plain functions without a context argument, so they find their recorder through
 * a thread-local pointer. Most are generated from a short description string, and the rest are
 * written out because they answer something or need their own formatting. Recorders may nest on a
 * thread, and must then be destroyed in reverse order on that same thread.
 */
#include "tests/support/recording_gl/recording_gl.h"

#include "platform/gl/thread_gl_table.h"

#include <GL/glext.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <unordered_map>
#include <type_traits>
#include <utility>

namespace {

// The recorder that the fake entries of this thread write to, not owned. The TRecordingGL
// constructor sets it and the destructor restores the earlier value, so it must not outlive the
// object it points to.
thread_local TRecordingGL* tRecorder = nullptr;

// Where one value has several names, the first listed is the one logged
// (GL_ZERO over GL_NONE and GL_POINTS, GL_ONE over GL_LINES).
const std::vector<std::pair<GLenum, const char*>>& EnumNames() {
  // Built once, on first use. The order matters where values collide, because RecordedEnumName
  // keeps the first name: GL_CLIP_PLANE0 and GL_CLIP_DISTANCE0 are the same number and are logged
  // as GL_CLIP_PLANE0. A value that isn't listed is logged in hex, so adding a name here changes
  // the text that tests compare with.
  static const std::vector<std::pair<GLenum, const char*>> names = {
#define GPR_RECORDED_ENUM(name) {name, #name}
      GPR_RECORDED_ENUM(GL_ZERO), GPR_RECORDED_ENUM(GL_ONE),
      GPR_RECORDED_ENUM(GL_SRC_COLOR), GPR_RECORDED_ENUM(GL_ONE_MINUS_SRC_COLOR),
      GPR_RECORDED_ENUM(GL_SRC_ALPHA), GPR_RECORDED_ENUM(GL_ONE_MINUS_SRC_ALPHA),
      GPR_RECORDED_ENUM(GL_DST_ALPHA), GPR_RECORDED_ENUM(GL_ONE_MINUS_DST_ALPHA),
      GPR_RECORDED_ENUM(GL_DST_COLOR), GPR_RECORDED_ENUM(GL_ONE_MINUS_DST_COLOR),
      GPR_RECORDED_ENUM(GL_SRC_ALPHA_SATURATE), GPR_RECORDED_ENUM(GL_CONSTANT_COLOR),
      GPR_RECORDED_ENUM(GL_ONE_MINUS_CONSTANT_COLOR), GPR_RECORDED_ENUM(GL_CONSTANT_ALPHA),
      GPR_RECORDED_ENUM(GL_ONE_MINUS_CONSTANT_ALPHA),
      GPR_RECORDED_ENUM(GL_FUNC_ADD), GPR_RECORDED_ENUM(GL_FUNC_SUBTRACT),
      GPR_RECORDED_ENUM(GL_FUNC_REVERSE_SUBTRACT), GPR_RECORDED_ENUM(GL_MIN), GPR_RECORDED_ENUM(GL_MAX),
      GPR_RECORDED_ENUM(GL_NEVER), GPR_RECORDED_ENUM(GL_LESS), GPR_RECORDED_ENUM(GL_EQUAL),
      GPR_RECORDED_ENUM(GL_LEQUAL), GPR_RECORDED_ENUM(GL_GREATER), GPR_RECORDED_ENUM(GL_NOTEQUAL),
      GPR_RECORDED_ENUM(GL_GEQUAL), GPR_RECORDED_ENUM(GL_ALWAYS),
      GPR_RECORDED_ENUM(GL_KEEP), GPR_RECORDED_ENUM(GL_REPLACE), GPR_RECORDED_ENUM(GL_INCR),
      GPR_RECORDED_ENUM(GL_DECR), GPR_RECORDED_ENUM(GL_INVERT), GPR_RECORDED_ENUM(GL_INCR_WRAP),
      GPR_RECORDED_ENUM(GL_DECR_WRAP),
      GPR_RECORDED_ENUM(GL_CLEAR), GPR_RECORDED_ENUM(GL_AND), GPR_RECORDED_ENUM(GL_AND_REVERSE),
      GPR_RECORDED_ENUM(GL_COPY), GPR_RECORDED_ENUM(GL_AND_INVERTED), GPR_RECORDED_ENUM(GL_NOOP),
      GPR_RECORDED_ENUM(GL_XOR), GPR_RECORDED_ENUM(GL_OR), GPR_RECORDED_ENUM(GL_NOR),
      GPR_RECORDED_ENUM(GL_EQUIV), GPR_RECORDED_ENUM(GL_OR_REVERSE), GPR_RECORDED_ENUM(GL_COPY_INVERTED),
      GPR_RECORDED_ENUM(GL_OR_INVERTED), GPR_RECORDED_ENUM(GL_NAND), GPR_RECORDED_ENUM(GL_SET),
      GPR_RECORDED_ENUM(GL_FRONT), GPR_RECORDED_ENUM(GL_BACK), GPR_RECORDED_ENUM(GL_FRONT_AND_BACK),
      GPR_RECORDED_ENUM(GL_CCW), GPR_RECORDED_ENUM(GL_CW),
      GPR_RECORDED_ENUM(GL_FILL), GPR_RECORDED_ENUM(GL_LINE), GPR_RECORDED_ENUM(GL_POINT),
      GPR_RECORDED_ENUM(GL_DONT_CARE), GPR_RECORDED_ENUM(GL_FASTEST), GPR_RECORDED_ENUM(GL_NICEST),
      GPR_RECORDED_ENUM(GL_PERSPECTIVE_CORRECTION_HINT), GPR_RECORDED_ENUM(GL_LIGHT_MODEL_AMBIENT),
      GPR_RECORDED_ENUM(GL_LIGHT_MODEL_TWO_SIDE), GPR_RECORDED_ENUM(GL_SMOOTH), GPR_RECORDED_ENUM(GL_FLAT),
      GPR_RECORDED_ENUM(GL_RENDER), GPR_RECORDED_ENUM(GL_SELECT), GPR_RECORDED_ENUM(GL_BLUE_BITS), GPR_RECORDED_ENUM(GL_LINEAR),
      GPR_RECORDED_ENUM(GL_FOG_MODE), GPR_RECORDED_ENUM(GL_FOG_DENSITY), GPR_RECORDED_ENUM(GL_FOG_COLOR),
      GPR_RECORDED_ENUM(GL_FOG_START), GPR_RECORDED_ENUM(GL_FOG_END), GPR_RECORDED_ENUM(GL_EXP),
      GPR_RECORDED_ENUM(GL_EXP2), GPR_RECORDED_ENUM(GL_FOG_DISTANCE_MODE_NV),
      GPR_RECORDED_ENUM(GL_EYE_RADIAL_NV), GPR_RECORDED_ENUM(GL_EYE_PLANE_ABSOLUTE_NV),
      GPR_RECORDED_ENUM(GL_ALPHA_TEST), GPR_RECORDED_ENUM(GL_AUTO_NORMAL), GPR_RECORDED_ENUM(GL_BLEND),
      GPR_RECORDED_ENUM(GL_COLOR_MATERIAL), GPR_RECORDED_ENUM(GL_CULL_FACE), GPR_RECORDED_ENUM(GL_DEPTH_TEST),
      GPR_RECORDED_ENUM(GL_DITHER), GPR_RECORDED_ENUM(GL_FOG), GPR_RECORDED_ENUM(GL_LIGHTING),
      GPR_RECORDED_ENUM(GL_LINE_SMOOTH), GPR_RECORDED_ENUM(GL_LINE_STIPPLE),
      GPR_RECORDED_ENUM(GL_INDEX_LOGIC_OP), GPR_RECORDED_ENUM(GL_COLOR_LOGIC_OP),
      GPR_RECORDED_ENUM(GL_NORMALIZE), GPR_RECORDED_ENUM(GL_POINT_SMOOTH), GPR_RECORDED_ENUM(GL_POINT_SPRITE),
      GPR_RECORDED_ENUM(GL_POLYGON_SMOOTH), GPR_RECORDED_ENUM(GL_POLYGON_STIPPLE),
      GPR_RECORDED_ENUM(GL_SCISSOR_TEST), GPR_RECORDED_ENUM(GL_STENCIL_TEST), GPR_RECORDED_ENUM(GL_CLIP_PLANE0),
      GPR_RECORDED_ENUM(GL_POLYGON_OFFSET_POINT), GPR_RECORDED_ENUM(GL_POLYGON_OFFSET_LINE),
      GPR_RECORDED_ENUM(GL_POLYGON_OFFSET_FILL), GPR_RECORDED_ENUM(GL_DEPTH_CLAMP),
      GPR_RECORDED_ENUM(GL_FRAMEBUFFER_SRGB), GPR_RECORDED_ENUM(GL_MULTISAMPLE),
      GPR_RECORDED_ENUM(GL_SAMPLE_ALPHA_TO_COVERAGE), GPR_RECORDED_ENUM(GL_SAMPLE_ALPHA_TO_ONE),
      GPR_RECORDED_ENUM(GL_SAMPLE_COVERAGE), GPR_RECORDED_ENUM(GL_SAMPLE_MASK),
      GPR_RECORDED_ENUM(GL_TEXTURE_CUBE_MAP_SEAMLESS), GPR_RECORDED_ENUM(GL_PROGRAM_POINT_SIZE),
      GPR_RECORDED_ENUM(GL_PRIMITIVE_RESTART), GPR_RECORDED_ENUM(GL_PRIMITIVE_RESTART_NV),
      GPR_RECORDED_ENUM(GL_CLIP_DISTANCE0), GPR_RECORDED_ENUM(GL_CLIP_DISTANCE1),
      GPR_RECORDED_ENUM(GL_CLIP_DISTANCE7),
      GPR_RECORDED_ENUM(GL_LIGHT0), GPR_RECORDED_ENUM(GL_LIGHT1), GPR_RECORDED_ENUM(GL_LIGHT2),
      GPR_RECORDED_ENUM(GL_LIGHT3), GPR_RECORDED_ENUM(GL_LIGHT4), GPR_RECORDED_ENUM(GL_LIGHT5),
      GPR_RECORDED_ENUM(GL_LIGHT6), GPR_RECORDED_ENUM(GL_LIGHT7),
      {GL_LIGHT0 + 8, "GL_LIGHT8"}, {GL_LIGHT0 + 9, "GL_LIGHT9"}, {GL_LIGHT0 + 10, "GL_LIGHT10"},
      {GL_LIGHT0 + 11, "GL_LIGHT11"}, {GL_LIGHT0 + 12, "GL_LIGHT12"}, {GL_LIGHT0 + 13, "GL_LIGHT13"},
      {GL_LIGHT0 + 14, "GL_LIGHT14"}, {GL_LIGHT0 + 15, "GL_LIGHT15"},
      GPR_RECORDED_ENUM(GL_AMBIENT), GPR_RECORDED_ENUM(GL_DIFFUSE), GPR_RECORDED_ENUM(GL_SPECULAR),
      GPR_RECORDED_ENUM(GL_POSITION), GPR_RECORDED_ENUM(GL_SPOT_DIRECTION), GPR_RECORDED_ENUM(GL_SPOT_EXPONENT),
      GPR_RECORDED_ENUM(GL_SPOT_CUTOFF), GPR_RECORDED_ENUM(GL_CONSTANT_ATTENUATION),
      GPR_RECORDED_ENUM(GL_LINEAR_ATTENUATION), GPR_RECORDED_ENUM(GL_QUADRATIC_ATTENUATION),
      GPR_RECORDED_ENUM(GL_EMISSION), GPR_RECORDED_ENUM(GL_SHININESS),
      GPR_RECORDED_ENUM(GL_MODELVIEW), GPR_RECORDED_ENUM(GL_PROJECTION), GPR_RECORDED_ENUM(GL_TEXTURE),
      GPR_RECORDED_ENUM(GL_COMPILE), GPR_RECORDED_ENUM(GL_COMPILE_AND_EXECUTE),
      GPR_RECORDED_ENUM(GL_TEXTURE_1D), GPR_RECORDED_ENUM(GL_TEXTURE_2D), GPR_RECORDED_ENUM(GL_TEXTURE_3D),
      GPR_RECORDED_ENUM(GL_TEXTURE_1D_ARRAY), GPR_RECORDED_ENUM(GL_TEXTURE_2D_ARRAY),
      GPR_RECORDED_ENUM(GL_TEXTURE_RECTANGLE), GPR_RECORDED_ENUM(GL_TEXTURE_BUFFER),
      GPR_RECORDED_ENUM(GL_TEXTURE_CUBE_MAP), GPR_RECORDED_ENUM(GL_TEXTURE_2D_MULTISAMPLE),
      GPR_RECORDED_ENUM(GL_TEXTURE_2D_MULTISAMPLE_ARRAY), GPR_RECORDED_ENUM(GL_TEXTURE_CUBE_MAP_ARRAY),
      GPR_RECORDED_ENUM(GL_TEXTURE0), GPR_RECORDED_ENUM(GL_TEXTURE1), GPR_RECORDED_ENUM(GL_TEXTURE2),
      GPR_RECORDED_ENUM(GL_TEXTURE3), GPR_RECORDED_ENUM(GL_TEXTURE4), GPR_RECORDED_ENUM(GL_TEXTURE5),
      GPR_RECORDED_ENUM(GL_TEXTURE6), GPR_RECORDED_ENUM(GL_TEXTURE7),
      GPR_RECORDED_ENUM(GL_ARRAY_BUFFER), GPR_RECORDED_ENUM(GL_ELEMENT_ARRAY_BUFFER),
      GPR_RECORDED_ENUM(GL_COPY_READ_BUFFER), GPR_RECORDED_ENUM(GL_COPY_WRITE_BUFFER),
      GPR_RECORDED_ENUM(GL_PIXEL_PACK_BUFFER), GPR_RECORDED_ENUM(GL_PIXEL_UNPACK_BUFFER),
      GPR_RECORDED_ENUM(GL_UNIFORM_BUFFER), GPR_RECORDED_ENUM(GL_TRANSFORM_FEEDBACK_BUFFER),
      GPR_RECORDED_ENUM(GL_FRAMEBUFFER), GPR_RECORDED_ENUM(GL_DRAW_FRAMEBUFFER),
      GPR_RECORDED_ENUM(GL_READ_FRAMEBUFFER), GPR_RECORDED_ENUM(GL_RENDERBUFFER),
      GPR_RECORDED_ENUM(GL_SAMPLES_PASSED), GPR_RECORDED_ENUM(GL_PRIMITIVES_GENERATED),
      GPR_RECORDED_ENUM(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN), GPR_RECORDED_ENUM(GL_TIME_ELAPSED),
      GPR_RECORDED_ENUM(GL_ANY_SAMPLES_PASSED),
      GPR_RECORDED_ENUM(GL_CLAMP_READ_COLOR), GPR_RECORDED_ENUM(GL_FIXED_ONLY),
      GPR_RECORDED_ENUM(GL_FIRST_VERTEX_CONVENTION), GPR_RECORDED_ENUM(GL_LAST_VERTEX_CONVENTION),
      GPR_RECORDED_ENUM(GL_POINT_FADE_THRESHOLD_SIZE), GPR_RECORDED_ENUM(GL_POINT_SPRITE_COORD_ORIGIN),
      GPR_RECORDED_ENUM(GL_UPPER_LEFT), GPR_RECORDED_ENUM(GL_LOWER_LEFT),
      GPR_RECORDED_ENUM(GL_LINE_SMOOTH_HINT), GPR_RECORDED_ENUM(GL_POLYGON_SMOOTH_HINT),
      GPR_RECORDED_ENUM(GL_TEXTURE_COMPRESSION_HINT), GPR_RECORDED_ENUM(GL_FRAGMENT_SHADER_DERIVATIVE_HINT),
      GPR_RECORDED_ENUM(GL_MULTISAMPLE_FILTER_HINT_NV),
      GPR_RECORDED_ENUM(GL_UNPACK_SWAP_BYTES), GPR_RECORDED_ENUM(GL_UNPACK_LSB_FIRST),
      GPR_RECORDED_ENUM(GL_UNPACK_ROW_LENGTH), GPR_RECORDED_ENUM(GL_UNPACK_SKIP_ROWS),
      GPR_RECORDED_ENUM(GL_UNPACK_SKIP_PIXELS), GPR_RECORDED_ENUM(GL_UNPACK_ALIGNMENT),
      GPR_RECORDED_ENUM(GL_UNPACK_IMAGE_HEIGHT), GPR_RECORDED_ENUM(GL_UNPACK_SKIP_IMAGES),
      GPR_RECORDED_ENUM(GL_PACK_SWAP_BYTES), GPR_RECORDED_ENUM(GL_PACK_LSB_FIRST),
      GPR_RECORDED_ENUM(GL_PACK_ROW_LENGTH), GPR_RECORDED_ENUM(GL_PACK_SKIP_ROWS),
      GPR_RECORDED_ENUM(GL_PACK_SKIP_PIXELS), GPR_RECORDED_ENUM(GL_PACK_ALIGNMENT),
      GPR_RECORDED_ENUM(GL_PACK_IMAGE_HEIGHT), GPR_RECORDED_ENUM(GL_PACK_SKIP_IMAGES),
      GPR_RECORDED_ENUM(GL_MAX_LIGHTS), GPR_RECORDED_ENUM(GL_MAX_TEXTURE_SIZE),
      GPR_RECORDED_ENUM(GL_MAX_3D_TEXTURE_SIZE), GPR_RECORDED_ENUM(GL_MAX_CUBE_MAP_TEXTURE_SIZE),
      GPR_RECORDED_ENUM(GL_MAX_ARRAY_TEXTURE_LAYERS), GPR_RECORDED_ENUM(GL_MAX_TEXTURE_IMAGE_UNITS),
      GPR_RECORDED_ENUM(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT), GPR_RECORDED_ENUM(GL_MAX_SAMPLES),
      GPR_RECORDED_ENUM(GL_CURRENT_COLOR), GPR_RECORDED_ENUM(GL_DEPTH_FUNC),
      GPR_RECORDED_ENUM(GL_VERSION), GPR_RECORDED_ENUM(GL_EXTENSIONS), GPR_RECORDED_ENUM(GL_NUM_EXTENSIONS),
      GPR_RECORDED_ENUM(GL_S), GPR_RECORDED_ENUM(GL_T), GPR_RECORDED_ENUM(GL_R), GPR_RECORDED_ENUM(GL_Q),
      GPR_RECORDED_ENUM(GL_TEXTURE_GEN_MODE), GPR_RECORDED_ENUM(GL_OBJECT_PLANE), GPR_RECORDED_ENUM(GL_EYE_PLANE),
      GPR_RECORDED_ENUM(GL_OBJECT_LINEAR), GPR_RECORDED_ENUM(GL_EYE_LINEAR), GPR_RECORDED_ENUM(GL_SPHERE_MAP),
      GPR_RECORDED_ENUM(GL_NORMAL_MAP), GPR_RECORDED_ENUM(GL_REFLECTION_MAP),
      GPR_RECORDED_ENUM(GL_TEXTURE_GEN_S), GPR_RECORDED_ENUM(GL_TEXTURE_GEN_T),
      GPR_RECORDED_ENUM(GL_TEXTURE_GEN_R), GPR_RECORDED_ENUM(GL_TEXTURE_GEN_Q),
      GPR_RECORDED_ENUM(GL_TEXTURE_COORD_ARRAY), GPR_RECORDED_ENUM(GL_VERTEX_ARRAY),
      GPR_RECORDED_ENUM(GL_NORMAL_ARRAY), GPR_RECORDED_ENUM(GL_COLOR_ARRAY),
      GPR_RECORDED_ENUM(GL_FLOAT), GPR_RECORDED_ENUM(GL_DOUBLE), GPR_RECORDED_ENUM(GL_SHORT),
      GPR_RECORDED_ENUM(GL_INT),
      GPR_RECORDED_ENUM(GL_TEXTURE_CUBE_MAP_POSITIVE_X), GPR_RECORDED_ENUM(GL_TEXTURE_CUBE_MAP_NEGATIVE_X),
      GPR_RECORDED_ENUM(GL_TEXTURE_CUBE_MAP_POSITIVE_Y), GPR_RECORDED_ENUM(GL_TEXTURE_CUBE_MAP_NEGATIVE_Y),
      GPR_RECORDED_ENUM(GL_TEXTURE_CUBE_MAP_POSITIVE_Z), GPR_RECORDED_ENUM(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z),
      GPR_RECORDED_ENUM(GL_TEXTURE_MAX_LEVEL), GPR_RECORDED_ENUM(GL_GENERATE_MIPMAP_SGIS),
      GPR_RECORDED_ENUM(GL_TEXTURE_WIDTH), GPR_RECORDED_ENUM(GL_TEXTURE_HEIGHT),
      GPR_RECORDED_ENUM(GL_TEXTURE_DEPTH), GPR_RECORDED_ENUM(GL_TEXTURE_INTERNAL_FORMAT),
      GPR_RECORDED_ENUM(GL_RGB), GPR_RECORDED_ENUM(GL_RGBA), GPR_RECORDED_ENUM(GL_BGR), GPR_RECORDED_ENUM(GL_BGRA),
      GPR_RECORDED_ENUM(GL_UNSIGNED_BYTE), GPR_RECORDED_ENUM(GL_UNSIGNED_SHORT),
      GPR_RECORDED_ENUM(GL_TRIANGLES), GPR_RECORDED_ENUM(GL_QUADS),
      GPR_RECORDED_ENUM(GL_TEXTURE_ENV), GPR_RECORDED_ENUM(GL_TEXTURE_ENV_MODE),
      GPR_RECORDED_ENUM(GL_TEXTURE_ENV_COLOR), GPR_RECORDED_ENUM(GL_TEXTURE_MIN_FILTER),
      GPR_RECORDED_ENUM(GL_TEXTURE_MAG_FILTER), GPR_RECORDED_ENUM(GL_TEXTURE_WRAP_S),
      GPR_RECORDED_ENUM(GL_TEXTURE_WRAP_T), GPR_RECORDED_ENUM(GL_TEXTURE_WRAP_R),
      GPR_RECORDED_ENUM(GL_TEXTURE_BORDER_COLOR), GPR_RECORDED_ENUM(GL_TEXTURE_MAX_ANISOTROPY_EXT),
      GPR_RECORDED_ENUM(GL_TEXTURE_COMPARE_MODE), GPR_RECORDED_ENUM(GL_TEXTURE_COMPARE_FUNC),
      GPR_RECORDED_ENUM(GL_DEPTH_TEXTURE_MODE), GPR_RECORDED_ENUM(GL_MAX_TEXTURE_UNITS),
      GPR_RECORDED_ENUM(GL_MAP1_VERTEX_3), GPR_RECORDED_ENUM(GL_MAP1_COLOR_4),
      GPR_RECORDED_ENUM(GL_POINT_SIZE_MIN), GPR_RECORDED_ENUM(GL_POINT_SIZE_MAX),
      GPR_RECORDED_ENUM(GL_POINT_DISTANCE_ATTENUATION),
      GPR_RECORDED_ENUM(GL_TRIANGLE_STRIP), GPR_RECORDED_ENUM(GL_TRIANGLE_FAN),
      GPR_RECORDED_ENUM(GL_QUAD_STRIP), GPR_RECORDED_ENUM(GL_POLYGON),
      GPR_RECORDED_ENUM(GL_V3F), GPR_RECORDED_ENUM(GL_N3F_V3F), GPR_RECORDED_ENUM(GL_C4F_N3F_V3F),
      GPR_RECORDED_ENUM(GL_T2F_C4F_N3F_V3F), GPR_RECORDED_ENUM(GL_AMBIENT_AND_DIFFUSE),
#undef GPR_RECORDED_ENUM
  };
  return names;
}

// Mask bits need a table of their own, because as plain enumerants they would get other names:
// GL_CURRENT_BIT is 1, which EnumNames calls GL_ONE.
const std::vector<std::pair<GLbitfield, const char*>>& AttribBitNames() {
  static const std::vector<std::pair<GLbitfield, const char*>> names = {
      {GL_CURRENT_BIT, "GL_CURRENT_BIT"}, {GL_POINT_BIT, "GL_POINT_BIT"}, {GL_LINE_BIT, "GL_LINE_BIT"},
      {GL_POLYGON_BIT, "GL_POLYGON_BIT"}, {GL_POLYGON_STIPPLE_BIT, "GL_POLYGON_STIPPLE_BIT"},
      {GL_PIXEL_MODE_BIT, "GL_PIXEL_MODE_BIT"}, {GL_LIGHTING_BIT, "GL_LIGHTING_BIT"}, {GL_FOG_BIT, "GL_FOG_BIT"},
      {GL_DEPTH_BUFFER_BIT, "GL_DEPTH_BUFFER_BIT"}, {GL_ACCUM_BUFFER_BIT, "GL_ACCUM_BUFFER_BIT"},
      {GL_STENCIL_BUFFER_BIT, "GL_STENCIL_BUFFER_BIT"}, {GL_VIEWPORT_BIT, "GL_VIEWPORT_BIT"},
      {GL_TRANSFORM_BIT, "GL_TRANSFORM_BIT"}, {GL_ENABLE_BIT, "GL_ENABLE_BIT"},
      {GL_COLOR_BUFFER_BIT, "GL_COLOR_BUFFER_BIT"}, {GL_HINT_BIT, "GL_HINT_BIT"}, {GL_EVAL_BIT, "GL_EVAL_BIT"},
      {GL_LIST_BIT, "GL_LIST_BIT"}, {GL_TEXTURE_BIT, "GL_TEXTURE_BIT"}, {GL_SCISSOR_BIT, "GL_SCISSOR_BIT"},
      {GL_MULTISAMPLE_BIT, "GL_MULTISAMPLE_BIT"}};
  return names;
}

// Takes the known bits out of the mask one by one and joins their names with '|'. They come in
// table order, whatever order the caller wrote: GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT gives
// "GL_DEPTH_BUFFER_BIT|GL_COLOR_BUFFER_BIT".
std::string AttribBits(GLbitfield bits) {
  if (bits == 0) return "0";
  std::string text;
  for (const auto& [bit, name] : AttribBitNames()) {
    if ((bits & bit) == 0) continue;
    if (!text.empty()) text += '|';
    text += name;
    bits &= ~bit;
  }
  // Bits without a name are still shown, together in one hex number at the end, so that no part of
  // a mask goes unseen: GL_ENABLE_BIT with bit 30 gives "GL_ENABLE_BIT|0x40000000".
  if (bits != 0) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", bits);
    if (!text.empty()) text += '|';
    text += hex;
  }
  return text;
}

// Reads exactly count values, so the caller must pass the number that GL itself would read for the
// call. Null gives "null", while a count of 0 gives "()".
std::string FloatList(const GLfloat* values, int count) {
  if (!values) return "null";
  std::string text = "(";
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ", ";
    text += RecordedFloat(values[i]);
  }
  return text + ")";
}

// One argument, as the kind letter of the call's description asks: e enum,
// a attribute mask, b Boolean, i/u integer, f float, 1/4/m one, four or sixteen
// floats behind a pointer, p a pointer shown only as null or not.
std::string FormatArg(char kind, GLuint value) {
  // GLenum, GLbitfield and GLuint are one and the same C++ type, so overloading can't tell them
  // apart and the kind letter has to. A letter not tested here, such as u, gives a decimal number.
  if (kind == 'e') return RecordedEnumName(value);
  if (kind == 'a') return AttribBits(value);
  // The letter x is for bit masks, which read better in hex: a full stencil mask is logged as
  // 0xFFFFFFFF and not as 4294967295.
  if (kind == 'x') {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", value);
    return hex;
  }
  return std::to_string(value);
}
// For this and the other scalar overloads the C++ type alone decides and the letter is ignored. An
// enumerant that GL passes as a GLint is therefore logged as a decimal number, even where the
// description says e.
std::string FormatArg(char, GLint value) { return std::to_string(value); }
std::string FormatArg(char, GLushort value) { return std::to_string(value); }
// GLboolean is an unsigned char; with its own overload it is not taken for a number, and every
// value but 0 is logged as GL_TRUE.
std::string FormatArg(char, GLboolean value) { return value ? "GL_TRUE" : "GL_FALSE"; }
std::string FormatArg(char, GLfloat value) { return RecordedFloat(value); }
std::string FormatArg(char, GLdouble value) { return RecordedFloat(value); }
// Takes the buffer offsets and sizes where GLintptr and GLsizeiptr are long, as on 64-bit Linux.
std::string FormatArg(char, long value) { return std::to_string(value); }
// The pointer type doesn't say how many floats lie behind it, so the letter does. A letter that
// names no count reads one value; a letter that asks for too many would read past the caller's
// array.
std::string FormatArg(char kind, const GLfloat* values) {
  const int count = kind == 'm' ? 16 : kind == '4' ? 4 : kind == '3' ? 3 : kind == '2' ? 2 : 1;
  return FloatList(values, count);
}
// Reads four values whatever the letter is, as many as a clip plane's equation has; glClipPlane is
// the entry bound below that takes such a pointer.
std::string FormatArg(char, const GLdouble* values) {
  if (!values) return "null";
  std::string text = "(";
  for (int i = 0; i < 4; ++i) {
    if (i > 0) text += ", ";
    text += RecordedFloat(values[i]);
  }
  return text + ")";
}
// Other pointer types convert to this overload. An address would differ from run to run and make
// logs impossible to compare, so only null or not is kept.
std::string FormatArg(char, const void* pointer) { return pointer ? "ptr" : "null"; }

// Finds the log for the fake entries. A recording table can also be filled without a TRecordingGL,
// through BindRecordingTable, and calls through it then end here with an exception instead of a
// null dereference.
TRecordingGL& Recorder() {
  if (!tRecorder) throw EOpenGLError("recording GL table called on a thread without its recorder");
  return *tRecorder;
}

// The description of one recorded entry: its GL name, a space, one kind letter
// per argument ("glMaterialfv eem").
template <size_t N>
struct TCallDescription {
  // The text is held by value in a public array, which makes the type usable as a template
  // argument, something a pointer to a string literal is not. N counts the closing zero, so the
  // text itself has N - 1 characters.
  char Text[N];
  // Not explicit on purpose: the conversion is what lets Record<"glEnable e"> be written with a
  // bare literal.
  constexpr TCallDescription(const char (&text)[N]) { std::copy_n(text, N, Text); }
  constexpr std::string_view Name() const {
    const std::string_view all(Text, N - 1);
    // A description without a space, for a call without arguments such as "glFinish", makes find
    // return npos, and substr then takes the whole text.
    return all.substr(0, all.find(' '));
  }
  constexpr std::string_view Kinds() const {
    const std::string_view all(Text, N - 1);
    const size_t space = all.find(' ');
    // For "glBlendFunc ee" this is "ee"; without a space it is empty, which matches a call of no
    // arguments.
    return space == std::string_view::npos ? std::string_view() : all.substr(space + 1);
  }
};

// Each description gives a function of its own with exactly the entry's signature. The description
// is thus part of the function, and a plain pointer to it can go into the table with no extra
// data.
template <TCallDescription Description, typename R, typename... Args>
R RecordedCall(Args... args) {
  // A description with a letter too many or too few fails to compile, so index below can't run
  // past the letters.
  static_assert(Description.Kinds().size() == sizeof...(Args), "one kind letter per argument");
  TRecordingGL& recorder = Recorder();
  std::string call(Description.Name());
  call += '(';
  // The fold over the comma operator runs from left to right, so index follows the arguments and
  // picks the letter of each. "glBlendFunc ee" called with 0x0302 and 0x0303 becomes
  // "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)".
  size_t index = 0;
  ((call += (index > 0 ? ", " : ""), call += FormatArg(Description.Kinds()[index], args), ++index), ...);
  call += ')';
  recorder.Append(std::move(call));
  // Entries that return something answer zero: glIsEnabled says GL_FALSE and glMapBuffer returns
  // null. An entry whose answer matters to a test needs a function of its own.
  if constexpr (!std::is_void_v<R>) return R{};
}

template <TCallDescription Description, typename R, typename... Args>
void Record(TGLEntry<R(Args...)>& entry) {
  // Comparing names catches a description put on the wrong table member with the same signature,
  // such as "glEnable e" on Disable, which the compiler would accept. The check runs at each
  // binding, before any call is made.
  if (Description.Name() != entry.Name())
    throw EOpenGLError("recording description " + std::string(Description.Name()) + " bound to " + entry.Name());
  entry.Bind(&RecordedCall<Description, R, Args...>);
}

// How many values GL writes for a state or texture query: one, except for the
// names below. Every answer writes exactly that many, so no query writes past
// a caller's buffer sized as GL requires, and a buffer sized one value too
// small is not hidden by the fake.
const std::unordered_map<GLenum, int>& QueryValueCounts() {
  // One table serves the state queries and the texture queries, and CheckScriptCount uses it as
  // well. A query that returns several values must be added here, or its callers get one value and
  // its scripts are refused beyond one.
  static const std::unordered_map<GLenum, int> counts = {
      {GL_CURRENT_COLOR, 4},
      {GL_CURRENT_NORMAL, 3},
      {GL_CURRENT_TEXTURE_COORDS, 4},
      {GL_CURRENT_RASTER_POSITION, 4},
      {GL_CURRENT_RASTER_COLOR, 4},
      {GL_CURRENT_RASTER_TEXTURE_COORDS, 4},
      {GL_VIEWPORT, 4},
      {GL_SCISSOR_BOX, 4},
      {GL_MAX_VIEWPORT_DIMS, 2},
      {GL_DEPTH_RANGE, 2},
      {GL_COLOR_CLEAR_VALUE, 4},
      {GL_COLOR_WRITEMASK, 4},
      {GL_ACCUM_CLEAR_VALUE, 4},
      {GL_BLEND_COLOR, 4},
      {GL_FOG_COLOR, 4},
      {GL_LIGHT_MODEL_AMBIENT, 4},
      {GL_POINT_DISTANCE_ATTENUATION, 3},
      {GL_POINT_SIZE_RANGE, 2},
      {GL_LINE_WIDTH_RANGE, 2},
      {GL_ALIASED_POINT_SIZE_RANGE, 2},
      {GL_ALIASED_LINE_WIDTH_RANGE, 2},
      {GL_POLYGON_MODE, 2},
      {GL_MAP1_GRID_DOMAIN, 2},
      {GL_MAP2_GRID_DOMAIN, 4},
      {GL_MAP2_GRID_SEGMENTS, 2},
      {GL_MODELVIEW_MATRIX, 16},
      {GL_PROJECTION_MATRIX, 16},
      {GL_TEXTURE_MATRIX, 16},
      {GL_COLOR_MATRIX, 16},
      {GL_TRANSPOSE_MODELVIEW_MATRIX, 16},
      {GL_TRANSPOSE_PROJECTION_MATRIX, 16},
      {GL_TRANSPOSE_TEXTURE_MATRIX, 16},
      {GL_TRANSPOSE_COLOR_MATRIX, 16},
      // glGetTexParameter*.
      {GL_TEXTURE_BORDER_COLOR, 4},
      {GL_TEXTURE_SWIZZLE_RGBA, 4},
  };
  return counts;
}

// The values GL writes for pname: the script's, then zeros up to the count.
template <typename Out, typename In>
void WriteAnswer(const std::vector<In>* script, size_t count, Out* out) {
  // script is null when the test set nothing, and may be shorter than count. With {0, 0, 800} set
  // for GL_VIEWPORT the four values written are 0, 0, 800 and 0.
  for (size_t i = 0; i < count; ++i) out[i] = script && i < script->size() ? Out((*script)[i]) : Out(0);
}

// The entries that answer: queries, name generation and the error queue.
GLenum RecordedGetError() {
  // The query itself is logged, so a test can see where the program checks for errors. Each call
  // takes one error from the queue, so a loop that reads until GL_NO_ERROR ends once the queue is
  // empty.
  TRecordingGL& recorder = Recorder();
  recorder.Append("glGetError()");
  return recorder.NextError();
}
void RecordedGetIntegerv(GLenum pname, GLint* out) {
  // The output pointer is left out of the text. Only values given to SetInteger are seen here;
  // those from SetFloats are kept apart and answer glGetFloatv alone.
  TRecordingGL& recorder = Recorder();
  recorder.Append("glGetIntegerv(" + RecordedEnumName(pname) + ")");
  WriteAnswer(recorder.IntegerScript(pname), QueryValueCount(pname), out);
}
void RecordedGetFloatv(GLenum pname, GLfloat* out) {
  // A name scripted with SetInteger only is answered with zeros here, because the two kinds of
  // script are not converted into each other.
  TRecordingGL& recorder = Recorder();
  recorder.Append("glGetFloatv(" + RecordedEnumName(pname) + ")");
  WriteAnswer(recorder.FloatScript(pname), QueryValueCount(pname), out);
}
// Answers what SetInteger set for the name.
void RecordedGetDoublev(GLenum pname, GLdouble* out) {
  TRecordingGL& recorder = Recorder();
  recorder.Append("glGetDoublev(" + RecordedEnumName(pname) + ")");
  WriteAnswer(recorder.IntegerScript(pname), QueryValueCount(pname), out);
}
const GLubyte* RecordedGetString(GLenum name) {
  Recorder().Append("glGetString(" + RecordedEnumName(name) + ")");
  // Static storage keeps the pointer valid after the call returns, as callers of glGetString
  // expect.
  static const GLubyte empty[] = {0};
  return empty;
}
const GLubyte* RecordedGetStringi(GLenum name, GLuint index) {
  // The index goes into the log but isn't checked against any count: each index gets the same
  // answer.
  Recorder().Append("glGetStringi(" + RecordedEnumName(name) + ", " + std::to_string(index) + ")");
  static const GLubyte empty[] = {0};
  return empty;
}
// Texture queries answer what SetInteger set for their parameter name.
void RecordedGetTexParameteriv(GLenum target, GLenum pname, GLint* out) {
  // The target is only logged. No texture state is kept, so the answer is the same for each target
  // and each bound texture.
  TRecordingGL& recorder = Recorder();
  recorder.Append("glGetTexParameteriv(" + RecordedEnumName(target) + ", " + RecordedEnumName(pname) + ")");
  WriteAnswer(recorder.IntegerScript(pname), QueryValueCount(pname), out);
}
void RecordedGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* out) {
  // The level doesn't change the answer either: a width set with SetInteger for GL_TEXTURE_WIDTH
  // is returned for level 0 and level 1 alike.
  TRecordingGL& recorder = Recorder();
  recorder.Append("glGetTexLevelParameteriv(" + RecordedEnumName(target) + ", " + std::to_string(level) + ", " +
                  RecordedEnumName(pname) + ")");
  WriteAnswer(recorder.IntegerScript(pname), QueryValueCount(pname), out);
}
// The list indices themselves, so a test sees which glyphs a text calls:
// glCallLists(2, GL_UNSIGNED_BYTE, (72, 105)).
void RecordedCallLists(GLsizei n, GLenum type, const void* lists) {
  std::string call = "glCallLists(" + std::to_string(n) + ", " + RecordedEnumName(type) + ", (";
  // With a null array the loop doesn't run and the list stays empty, while the count in the text
  // still shows what was passed.
  for (GLsizei i = 0; i < n && lists; ++i) {
    if (i > 0) call += ", ";
    // The element width follows from type, so the array must be read as that type. For a type not
    // handled here the width is unknown to this code, and each index is logged as "?" without
    // touching the memory.
    if (type == GL_UNSIGNED_BYTE)
      call += std::to_string(static_cast<const GLubyte*>(lists)[i]);
    else if (type == GL_UNSIGNED_SHORT)
      call += std::to_string(static_cast<const GLushort*>(lists)[i]);
    else if (type == GL_UNSIGNED_INT)
      call += std::to_string(static_cast<const GLuint*>(lists)[i]);
    else
      call += "?";
  }
  Recorder().Append(call + "))");
}
GLuint RecordedGenLists(GLsizei range) {
  TRecordingGL& recorder = Recorder();
  recorder.Append("glGenLists(" + std::to_string(range) + ")");
  // The request is logged even when it fails. A failure returns 0, as GL does when it can't make
  // lists, and uses up no names.
  return recorder.FailGenLists ? 0 : recorder.Generate('l', range);
}
void RecordedDeleteLists(GLuint list, GLsizei range) {
  TRecordingGL& recorder = Recorder();
  recorder.Append("glDeleteLists(" + std::to_string(list) + ", " + std::to_string(range) + ")");
  // Takes each name of the range off the recorder's books singly: list 5 with range 3 deletes 5, 6
  // and 7.
  for (GLsizei i = 0; i < range; ++i) recorder.Delete('l', list + GLuint(i));
}
// The kind is a template argument because the GL signature has no room for it: one body gives the
// two functions for textures ('t') and buffers ('b').
template <char Kind>
void RecordedGenNames(GLsizei count, GLuint* names) {
  TRecordingGL& recorder = Recorder();
  const GLuint first = recorder.Generate(Kind, count);
  std::string call = std::string(Kind == 't' ? "glGenTextures(" : "glGenBuffers(") + std::to_string(count) + ")";
  recorder.Append(std::move(call));
  // The names come in one consecutive run. The first glGenTextures(3) of a recorder writes 1, 2
  // and 3, and the next call goes on from 4; the log shows only the count.
  for (GLsizei i = 0; i < count; ++i) names[i] = first + GLuint(i);
}
template <char Kind>
void RecordedDeleteNames(GLsizei count, const GLuint* names) {
  TRecordingGL& recorder = Recorder();
  std::string call = std::string(Kind == 't' ? "glDeleteTextures(" : "glDeleteBuffers(") + std::to_string(count);
  // The names follow the count in one flat list, so deleting textures 5 and 6 is logged as
  // glDeleteTextures(2, 5, 6). A test can read from this which objects were released.
  for (GLsizei i = 0; i < count; ++i) {
    call += ", " + std::to_string(names[i]);
    recorder.Delete(Kind, names[i]);
  }
  recorder.Append(call + ")");
}
template <char Kind>
GLboolean RecordedIsName(GLuint name) {
  // The answer rests on the recorder's own account of names made and deleted for this kind, not on
  // what was bound.
  TRecordingGL& recorder = Recorder();
  const char* entry = Kind == 'l' ? "glIsList(" : Kind == 't' ? "glIsTexture(" : "glIsBuffer(";
  recorder.Append(entry + std::to_string(name) + ")");
  return recorder.IsAlive(Kind, name) ? GL_TRUE : GL_FALSE;
}

// glLightfv reads one, three or four values as its parameter asks.
void RecordedLightfv(GLenum light, GLenum pname, const GLfloat* values) {
  // Reading four values for a parameter that has one would run past the caller's variable, so the
  // count follows pname: a cutoff of 45 is logged as (45), a position with all four parts.
  int count = 4;
  if (pname == GL_SPOT_DIRECTION) count = 3;
  if (pname == GL_SPOT_EXPONENT || pname == GL_SPOT_CUTOFF || pname == GL_CONSTANT_ATTENUATION ||
      pname == GL_LINEAR_ATTENUATION || pname == GL_QUADRATIC_ATTENUATION)
    count = 1;
  Recorder().Append("glLightfv(" + RecordedEnumName(light) + ", " + RecordedEnumName(pname) + ", " +
                    FloatList(values, count) + ")");
}

// glTexGenfv / glTexGeniv read one value for the mode, four for a plane.
template <typename T>
void RecordedTexGenv(const char* name, GLenum coord, GLenum pname, const T* values) {
  // The loop reads no more than this, so a caller may pass the address of a single mode value.
  const int count = pname == GL_TEXTURE_GEN_MODE ? 1 : 4;
  std::string list = "(";
  for (int i = 0; values && i < count; ++i) {
    if (i > 0) list += ", ";
    // The test is at compile time because RecordedFloat has overloads for float and double only,
    // and a GLint would be ambiguous between them. In the integer form a mode gets its name; in
    // the float form it is logged as a number, so GL_OBJECT_LINEAR shows as 9217.
    if constexpr (std::is_same_v<T, GLint>) list += pname == GL_TEXTURE_GEN_MODE ? RecordedEnumName(GLenum(values[i])) : std::to_string(values[i]);
    else list += RecordedFloat(values[i]);
  }
  // A null pointer is logged as "null" in place of the list, with the unfinished "(" dropped.
  Recorder().Append(std::string(name) + "(" + RecordedEnumName(coord) + ", " + RecordedEnumName(pname) + ", " +
                    (values ? list + ")" : std::string("null")) + ")");
}
void RecordedTexGenfv(GLenum coord, GLenum pname, const GLfloat* values) {
  RecordedTexGenv("glTexGenfv", coord, pname, values);
}
void RecordedTexGeniv(GLenum coord, GLenum pname, const GLint* values) {
  RecordedTexGenv("glTexGeniv", coord, pname, values);
}
// glFogi's value is an enumerant (a mode) for every parameter it is used with.
void RecordedFogi(GLenum pname, GLint value) {
  // The general formatting would log this GLint as a number, GL_EXP as 2048. Naming it keeps the
  // log readable.
  Recorder().Append("glFogi(" + RecordedEnumName(pname) + ", " + RecordedEnumName(GLenum(value)) + ")");
}

// glTexGeni's value is an enumerant for the mode.
void RecordedTexGeni(GLenum coord, GLenum pname, GLint value) {
  // For other parameters the value stays a plain number.
  Recorder().Append("glTexGeni(" + RecordedEnumName(coord) + ", " + RecordedEnumName(pname) + ", " +
                    (pname == GL_TEXTURE_GEN_MODE ? RecordedEnumName(GLenum(value)) : std::to_string(value)) + ")");
}

// glMap1f: the control points by value (order points of stride floats, the
// first components of each as many as the target takes).
void RecordedMap1f(GLenum target, GLfloat u1, GLfloat u2, GLint stride, GLint order, const GLfloat* points) {
  // Decides how many floats are read at each control point: four for the two targets named, three
  // for any other target.
  const int components = target == GL_MAP1_COLOR_4 || target == GL_MAP1_VERTEX_4 ? 4 : 3;
  std::string call = "glMap1f(" + RecordedEnumName(target) + ", " + RecordedFloat(u1) + ", " + RecordedFloat(u2) +
                     ", " + std::to_string(stride) + ", " + std::to_string(order) + ", (";
  for (GLint i = 0; points && i < order; ++i) {
    if (i > 0) call += ", ";
    // stride counts floats, not bytes, and may exceed the components read, skipping what lies
    // between. With order 4 and stride 3 the points start at floats 0, 3, 6 and 9. The index is
    // widened before the multiplication so that the offset isn't computed in int.
    call += FloatList(points + ptrdiff_t(i) * stride, components);
  }
  Recorder().Append(call + "))");
}
GLint RecordedGetAttribLocation(GLuint program, const GLchar* name) {
  TRecordingGL& recorder = Recorder();
  const std::string attribute = name ? name : "";
  recorder.Append("glGetAttribLocation(" + std::to_string(program) + ", " + attribute + ")");
  // The program is logged but plays no part in the lookup: a location set for a name holds for
  // each program.
  return recorder.AttribLocation(attribute);
}

// Gives each entry of the table its recording function. An entry added to the table needs a line
// here too, or the TRecordingGL constructor throws with its name. Record lines cover calls that
// are only logged; direct Bind lines are for functions above that answer, read arrays by their own
// rules or name values specially.
void BindRecording(TGLExtensionsAndEntryPoints& t) {
  t.GetError.Bind(&RecordedGetError);
  t.GetString.Bind(&RecordedGetString);
  t.GetStringi.Bind(&RecordedGetStringi);
  t.GetIntegerv.Bind(&RecordedGetIntegerv);
  t.GetDoublev.Bind(&RecordedGetDoublev);
  t.GetFloatv.Bind(&RecordedGetFloatv);
  Record<"glFinish">(t.Finish);
  Record<"glFlush">(t.Flush);

  Record<"glEnable e">(t.Enable);
  Record<"glDisable e">(t.Disable);
  Record<"glIsEnabled e">(t.IsEnabled);
  Record<"glEnablei eu">(t.Enablei);
  Record<"glDisablei eu">(t.Disablei);
  Record<"glEnableClientState e">(t.EnableClientState);
  Record<"glDisableClientState e">(t.DisableClientState);
  Record<"glDisableVertexAttribArray u">(t.DisableVertexAttribArray);
  // The letter a spells the mask out by bit names; with e it would be looked up as a single
  // enumerant.
  Record<"glPushAttrib a">(t.PushAttrib);
  Record<"glPopAttrib">(t.PopAttrib);
  Record<"glHint ee">(t.Hint);
  Record<"glAlphaFunc ef">(t.AlphaFunc);
  Record<"glBlendFunc ee">(t.BlendFunc);
  Record<"glBlendFuncSeparate eeee">(t.BlendFuncSeparate);
  Record<"glBlendEquation e">(t.BlendEquation);
  Record<"glBlendEquationSeparate ee">(t.BlendEquationSeparate);
  Record<"glBlendColor ffff">(t.BlendColor);
  Record<"glClampColor ee">(t.ClampColor);
  Record<"glDepthFunc e">(t.DepthFunc);
  Record<"glDepthMask b">(t.DepthMask);
  // GL takes doubles here. The letter f only fills the place, since the overload for GLdouble is
  // picked by type.
  Record<"glDepthRange ff">(t.DepthRange);
  Record<"glClipPlane e4">(t.ClipPlane);
  Record<"glCullFace e">(t.CullFace);
  Record<"glFrontFace e">(t.FrontFace);
  Record<"glPolygonMode ee">(t.PolygonMode);
  Record<"glPolygonOffset ff">(t.PolygonOffset);
  Record<"glLineWidth f">(t.LineWidth);
  // The pattern is a GLushort, whose overload ignores the letter x: 0x00FF is logged as 255.
  Record<"glLineStipple ix">(t.LineStipple);
  Record<"glPointSize f">(t.PointSize);
  Record<"glPointParameterf ef">(t.PointParameterf);
  // Three values are read, as many as GL_POINT_DISTANCE_ATTENUATION has, so the entry suits that
  // parameter and not those with a single value.
  Record<"glPointParameterfv e3">(t.PointParameterfv);
  Record<"glLogicOp e">(t.LogicOp);
  Record<"glColorMask bbbb">(t.ColorMask);
  Record<"glColorMaski ubbbb">(t.ColorMaski);
  Record<"glStencilFunc eix">(t.StencilFunc);
  Record<"glStencilFuncSeparate eeix">(t.StencilFuncSeparate);
  Record<"glStencilOp eee">(t.StencilOp);
  Record<"glStencilOpSeparate eeee">(t.StencilOpSeparate);
  Record<"glStencilMask x">(t.StencilMask);
  Record<"glStencilMaskSeparate ex">(t.StencilMaskSeparate);
  Record<"glScissor iiii">(t.Scissor);
  Record<"glViewport iiii">(t.Viewport);
  Record<"glSampleCoverage fb">(t.SampleCoverage);
  Record<"glSampleMaski ux">(t.SampleMaski);
  Record<"glProvokingVertex e">(t.ProvokingVertex);
  Record<"glPrimitiveRestartIndex u">(t.PrimitiveRestartIndex);
  Record<"glPixelStorei ei">(t.PixelStorei);
  Record<"glPixelStoref ef">(t.PixelStoref);

  // Bound by hand because the number of values depends on the parameter, which a fixed kind letter
  // can't express.
  t.Lightfv.Bind(&RecordedLightfv);
  Record<"glMaterialfv ee4">(t.Materialfv);
  Record<"glMateriali eei">(t.Materiali);
  Record<"glColor4fv 4">(t.Color4fv);
  Record<"glColor3f fff">(t.Color3f);
  Record<"glVertexAttrib4fv u4">(t.VertexAttrib4fv);
  Record<"glVertexAttrib3f ufff">(t.VertexAttrib3f);
  Record<"glVertexAttrib3fv u3">(t.VertexAttrib3fv);
  t.GetAttribLocation.Bind(&RecordedGetAttribLocation);
  Record<"glColor4f ffff">(t.Color4f);
  Record<"glColor3fv 3">(t.Color3fv);

  Record<"glMatrixMode e">(t.MatrixMode);
  // The sixteen values are logged in memory order, which for GL is column by column: a translation
  // shows in the 13th to 15th.
  Record<"glLoadMatrixf m">(t.LoadMatrixf);
  Record<"glLoadIdentity">(t.LoadIdentity);
  Record<"glPushMatrix">(t.PushMatrix);
  Record<"glPopMatrix">(t.PopMatrix);

  Record<"glClearColor ffff">(t.ClearColor);
  Record<"glClearDepth f">(t.ClearDepth);
  Record<"glClearStencil i">(t.ClearStencil);
  // The clear bits are the same constants as the attribute bits of those names, so the same letter
  // serves both calls.
  Record<"glClear a">(t.Clear);
  // Primitive modes share the enumerant table: GL_POINTS is logged as GL_ZERO and GL_LINES as
  // GL_ONE, while GL_LINE_STRIP, which isn't listed, comes out as 0x0003. Expected texts must use
  // these forms.
  Record<"glBegin e">(t.Begin);
  Record<"glEnd">(t.End);
  Record<"glVertex2f ff">(t.Vertex2f);
  Record<"glVertex3f fff">(t.Vertex3f);
  Record<"glVertex3fv 3">(t.Vertex3fv);
  Record<"glNormal3fv 3">(t.Normal3fv);
  // Nothing is written to the destination, so the caller's buffer keeps what it held before the
  // call.
  Record<"glReadPixels iiiieep">(t.ReadPixels);
  Record<"glCopyTexSubImage2D eiiiiiii">(t.CopyTexSubImage2D);
  Record<"glReadBuffer e">(t.ReadBuffer);
  Record<"glBindFramebuffer eu">(t.BindFramebuffer);
  Record<"glBindRenderbuffer eu">(t.BindRenderbuffer);

  // With a vertex buffer bound the last argument is an offset, and the log then shows "null" for
  // offset 0 and "ptr" for any other. The same holds for the other array pointers and for the
  // indices of glDrawElements.
  Record<"glVertexPointer ieip">(t.VertexPointer);
  Record<"glNormalPointer eip">(t.NormalPointer);
  Record<"glColorPointer ieip">(t.ColorPointer);
  Record<"glDrawArrays eii">(t.DrawArrays);
  Record<"glInterleavedArrays eip">(t.InterleavedArrays);
  Record<"glColorMaterial ee">(t.ColorMaterial);
  Record<"glDrawElements eiep">(t.DrawElements);
  Record<"glLockArraysEXT ii">(t.LockArraysEXT);
  Record<"glUnlockArraysEXT">(t.UnlockArraysEXT);
  t.Map1f.Bind(&RecordedMap1f);
  Record<"glEvalCoord1f f">(t.EvalCoord1f);

  // Lists, textures and buffers are counted under separate letters, so list 1, texture 1 and
  // buffer 1 can exist side by side, as in GL.
  t.IsList.Bind(&RecordedIsName<'l'>);
  t.GenLists.Bind(&RecordedGenLists);
  t.DeleteLists.Bind(&RecordedDeleteLists);
  // Calls made between glNewList and glEndList go to the log as they happen. Nothing is stored
  // with the list, so a later glCallList adds one line and does not repeat them.
  Record<"glNewList ue">(t.NewList);
  Record<"glEndList">(t.EndList);
  Record<"glCallList u">(t.CallList);
  Record<"glListBase u">(t.ListBase);
  t.CallLists.Bind(&RecordedCallLists);
  Record<"glNormal3f fff">(t.Normal3f);
  Record<"glTranslatef fff">(t.Translatef);
  Record<"glScalef fff">(t.Scalef);
  Record<"glRotatef ffff">(t.Rotatef);

  t.IsTexture.Bind(&RecordedIsName<'t'>);
  t.GenTextures.Bind(&RecordedGenNames<'t'>);
  t.DeleteTextures.Bind(&RecordedDeleteNames<'t'>);
  Record<"glBindTexture eu">(t.BindTexture);
  Record<"glActiveTexture e">(t.ActiveTexture);
  // The value is a GLint and is logged as a number: a GL_LINEAR filter shows as 9729. The same
  // goes for glTexEnvi.
  Record<"glTexParameteri eei">(t.TexParameteri);
  Record<"glTexParameterf eef">(t.TexParameterf);
  Record<"glTexParameterfv ee4">(t.TexParameterfv);
  Record<"glTexEnvi eei">(t.TexEnvi);
  Record<"glTexEnvfv ee4">(t.TexEnvfv);
  // GL declares the internal format as a GLint here, so it appears as a number, GL_RGBA as 6408,
  // while the later format and type appear by name. The pixels are not read.
  Record<"glTexImage2D eieiiieep">(t.TexImage2D);
  Record<"glGenerateMipmap e">(t.GenerateMipmap);
  Record<"glGetTexImage eieep">(t.GetTexImage);
  Record<"glBindSampler uu">(t.BindSampler);
  Record<"glTexImage1D eieiieep">(t.TexImage1D);
  Record<"glTexImage3D eieiiiieep">(t.TexImage3D);
  // In the compressed calls the internal format is a GLenum, so here it is logged by its name or
  // in hex.
  Record<"glCompressedTexImage1D eieiiip">(t.CompressedTexImage1D);
  Record<"glCompressedTexImage2D eieiiiip">(t.CompressedTexImage2D);
  Record<"glCompressedTexImage3D eieiiiiip">(t.CompressedTexImage3D);
  Record<"glTextureImage1DEXT ueieiieep">(t.TextureImage1DEXT);
  Record<"glTextureImage2DEXT ueieiiieep">(t.TextureImage2DEXT);
  Record<"glTextureImage3DEXT ueieiiiieep">(t.TextureImage3DEXT);
  Record<"glCompressedTextureImage1DEXT ueieiiip">(t.CompressedTextureImage1DEXT);
  Record<"glCompressedTextureImage2DEXT ueieiiiip">(t.CompressedTextureImage2DEXT);
  Record<"glCompressedTextureImage3DEXT ueieiiiiip">(t.CompressedTextureImage3DEXT);
  t.GetTexParameteriv.Bind(&RecordedGetTexParameteriv);
  t.GetTexLevelParameteriv.Bind(&RecordedGetTexLevelParameteriv);
  Record<"glGetCompressedTexImage eip">(t.GetCompressedTexImage);
  Record<"glRasterPos2i ii">(t.RasterPos2i);
  Record<"glDrawPixels iieep">(t.DrawPixels);

  Record<"glTexCoord2f ff">(t.TexCoord2f);
  // The letter 2 makes the formatter read two floats only, the whole of what the caller has to
  // supply for this call.
  Record<"glTexCoord2fv 2">(t.TexCoord2fv);
  Record<"glTexCoord3f fff">(t.TexCoord3f);
  Record<"glTexCoord3fv 3">(t.TexCoord3fv);
  Record<"glTexCoord4f ffff">(t.TexCoord4f);
  Record<"glTexCoord4fv 4">(t.TexCoord4fv);
  Record<"glTexGenf eef">(t.TexGenf);
  t.TexGenfv.Bind(&RecordedTexGenfv);
  t.TexGeni.Bind(&RecordedTexGeni);
  t.TexGeniv.Bind(&RecordedTexGeniv);
  Record<"glTexCoordPointer ieip">(t.TexCoordPointer);
  Record<"glMultiTexCoord2f eff">(t.MultiTexCoord2f);
  Record<"glMultiTexCoord2fv e2">(t.MultiTexCoord2fv);
  Record<"glMultiTexCoord3f efff">(t.MultiTexCoord3f);
  Record<"glMultiTexCoord3fv e3">(t.MultiTexCoord3fv);
  Record<"glMultiTexCoord4f effff">(t.MultiTexCoord4f);
  Record<"glMultiTexCoord4fv e4">(t.MultiTexCoord4fv);
  Record<"glClientActiveTexture e">(t.ClientActiveTexture);

  t.IsBuffer.Bind(&RecordedIsName<'b'>);
  t.GenBuffers.Bind(&RecordedGenNames<'b'>);
  t.DeleteBuffers.Bind(&RecordedDeleteNames<'b'>);
  Record<"glBindBuffer eu">(t.BindBuffer);
  Record<"glBindBufferRange euull">(t.BindBufferRange);
  Record<"glBindBufferBase euu">(t.BindBufferBase);
  // Whether the data pointer was null shows in the log, which tells a bare allocation from an
  // upload. The contents are not kept.
  Record<"glBufferData elpe">(t.BufferData);
  Record<"glBufferSubData ellp">(t.BufferSubData);
  // Returns null, as GL does when mapping fails, so the code under test must cope with a failed
  // mapping; glMapBufferRange does the same, and glUnmapBuffer returns GL_FALSE.
  Record<"glMapBuffer ee">(t.MapBuffer);
  Record<"glMapBufferRange ellx">(t.MapBufferRange);
  Record<"glFlushMappedBufferRange ell">(t.FlushMappedBufferRange);
  Record<"glUnmapBuffer e">(t.UnmapBuffer);
  Record<"glBindVertexArray u">(t.BindVertexArray);
  Record<"glUseProgram u">(t.UseProgram);
  Record<"glBeginQuery eu">(t.BeginQuery);
  Record<"glEndQuery e">(t.EndQuery);

  Record<"glLightModelfv e4">(t.LightModelfv);
  Record<"glLightModeli ei">(t.LightModeli);
  Record<"glShadeModel e">(t.ShadeModel);
  t.Fogi.Bind(&RecordedFogi);
  Record<"glFogf ef">(t.Fogf);
  Record<"glFogfv e4">(t.Fogfv);
  Record<"glRasterPos2f ff">(t.RasterPos2f);
  // The buffer is logged but never filled, and glRenderMode returns 0, so a selection pass finds
  // no hits.
  Record<"glSelectBuffer ip">(t.SelectBuffer);
  Record<"glRenderMode e">(t.RenderMode);
  Record<"glInitNames">(t.InitNames);
  Record<"glPushName u">(t.PushName);
  Record<"glPopName">(t.PopName);
  Record<"glLoadName u">(t.LoadName);
}


// ---- The recording GLU table -------------------------------------------------------

std::string GLUEnumName(GLenum value) {
  // The GLU constants listed start at 100000, above the 16-bit range of the GL enumerants in
  // EnumNames, so looking here first hides no GL name.
  static const std::pair<GLenum, const char*> names[] = {
#define GPR_RECORDED_GLU_ENUM(name) {name, #name}
      GPR_RECORDED_GLU_ENUM(GLU_SMOOTH), GPR_RECORDED_GLU_ENUM(GLU_FLAT), GPR_RECORDED_GLU_ENUM(GLU_NONE),
      GPR_RECORDED_GLU_ENUM(GLU_POINT), GPR_RECORDED_GLU_ENUM(GLU_LINE), GPR_RECORDED_GLU_ENUM(GLU_FILL),
      GPR_RECORDED_GLU_ENUM(GLU_SILHOUETTE), GPR_RECORDED_GLU_ENUM(GLU_OUTSIDE), GPR_RECORDED_GLU_ENUM(GLU_INSIDE),
      GPR_RECORDED_GLU_ENUM(GLU_NURBS_ERROR), GPR_RECORDED_GLU_ENUM(GLU_AUTO_LOAD_MATRIX),
      GPR_RECORDED_GLU_ENUM(GLU_CULLING), GPR_RECORDED_GLU_ENUM(GLU_SAMPLING_TOLERANCE),
      GPR_RECORDED_GLU_ENUM(GLU_DISPLAY_MODE), GPR_RECORDED_GLU_ENUM(GLU_SAMPLING_METHOD),
      GPR_RECORDED_GLU_ENUM(GLU_U_STEP), GPR_RECORDED_GLU_ENUM(GLU_V_STEP),
      GPR_RECORDED_GLU_ENUM(GLU_OUTLINE_POLYGON), GPR_RECORDED_GLU_ENUM(GLU_OUTLINE_PATCH),
#undef GPR_RECORDED_GLU_ENUM
  };
  for (const auto& [enumValue, name] : names)
    if (enumValue == value) return name;
  // Values that GLU shares with GL, and unknown ones, fall through to the GL names and then to
  // hex.
  return RecordedEnumName(value);
}

// Gives objects a stable name such as quadric1 in place of an address, so that logs of two runs
// can be compared.
std::string GLUName(const void* object) { return Recorder().GLUObjectName(object); }

GLUquadric* RecordedNewQuadric() {
  TRecordingGL& recorder = Recorder();
  recorder.Append("gluNewQuadric()");
  // The pointer is only a handle: the fake functions look its address up and never dereference it,
  // so what lies behind it need not be a real quadric.
  return static_cast<GLUquadric*>(recorder.NewGLUObject("quadric"));
}
// Deleting is only logged. The name stays registered, so a later use of the same handle still
// appears under it and can be spotted in the log.
void RecordedDeleteQuadric(GLUquadric* quad) { Recorder().Append("gluDeleteQuadric(" + GLUName(quad) + ")"); }
// Three GLU calls have this shape; the description carries just the name, since the arguments are
// formatted here and need no kind letters.
template <TCallDescription Description>
void RecordedQuadricEnum(GLUquadric* quad, GLenum value) {
  Recorder().Append(std::string(Description.Name()) + "(" + GLUName(quad) + ", " + GLUEnumName(value) + ")");
}
void RecordedQuadricTexture(GLUquadric* quad, GLboolean value) {
  Recorder().Append("gluQuadricTexture(" + GLUName(quad) + ", " + (value ? "GL_TRUE" : "GL_FALSE") + ")");
}
// The doubles are logged in their shortest form, so a radius of 0.5 appears as 0.5 and a height of
// 2 as 2.
void RecordedCylinder(GLUquadric* quad, GLdouble base, GLdouble top, GLdouble height, GLint slices, GLint stacks) {
  Recorder().Append("gluCylinder(" + GLUName(quad) + ", " + RecordedFloat(base) + ", " + RecordedFloat(top) + ", " +
                    RecordedFloat(height) + ", " + std::to_string(slices) + ", " + std::to_string(stacks) + ")");
}
void RecordedSphere(GLUquadric* quad, GLdouble radius, GLint slices, GLint stacks) {
  Recorder().Append("gluSphere(" + GLUName(quad) + ", " + RecordedFloat(radius) + ", " + std::to_string(slices) +
                    ", " + std::to_string(stacks) + ")");
}
void RecordedDisk(GLUquadric* quad, GLdouble inner, GLdouble outer, GLint slices, GLint loops) {
  Recorder().Append("gluDisk(" + GLUName(quad) + ", " + RecordedFloat(inner) + ", " + RecordedFloat(outer) + ", " +
                    std::to_string(slices) + ", " + std::to_string(loops) + ")");
}
void RecordedPartialDisk(GLUquadric* quad, GLdouble inner, GLdouble outer, GLint slices, GLint loops,
                         GLdouble start, GLdouble sweep) {
  // Start and sweep are angles in degrees and come last, after the two counts, in the order of
  // GLU's own parameters.
  Recorder().Append("gluPartialDisk(" + GLUName(quad) + ", " + RecordedFloat(inner) + ", " + RecordedFloat(outer) +
                    ", " + std::to_string(slices) + ", " + std::to_string(loops) + ", " + RecordedFloat(start) +
                    ", " + RecordedFloat(sweep) + ")");
}

GLUnurbs* RecordedNewNurbsRenderer() {
  TRecordingGL& recorder = Recorder();
  recorder.Append("gluNewNurbsRenderer()");
  // Renderers are counted apart from quadrics: the first one is nurbs1 even when quadrics were
  // made before it.
  return static_cast<GLUnurbs*>(recorder.NewGLUObject("nurbs"));
}
void RecordedDeleteNurbsRenderer(GLUnurbs* nurb) {
  Recorder().Append("gluDeleteNurbsRenderer(" + GLUName(nurb) + ")");
}
// The display mode's value is an enumerant.
void RecordedNurbsProperty(GLUnurbs* nurb, GLenum property, GLfloat value) {
  // The enumerant arrives as a float, which holds whole numbers of this size exactly, so the cast
  // back gives GLU_FILL its name. Other properties are logged as numbers.
  const std::string text =
      property == GLU_DISPLAY_MODE ? GLUEnumName(static_cast<GLenum>(value)) : RecordedFloat(value);
  Recorder().Append("gluNurbsProperty(" + GLUName(nurb) + ", " + GLUEnumName(property) + ", " + text + ")");
}
void RecordedNurbsCallback(GLUnurbs* nurb, GLenum which, _GLUfuncptr callback) {
  TRecordingGL& recorder = Recorder();
  recorder.Append("gluNurbsCallback(" + GLUName(nurb) + ", " + GLUEnumName(which) + ", " +
                  (callback ? "ptr" : "null") + ")");
  // Only the error callback is kept, because it is the only one that the fake ever calls; any
  // other kind is just logged.
  if (which == GLU_NURBS_ERROR) recorder.SetNurbsErrorCallback(nurb, callback);
}
void RecordedBeginCurve(GLUnurbs* nurb) { Recorder().Append("gluBeginCurve(" + GLUName(nurb) + ")"); }
void RecordedNurbsCurve(GLUnurbs* nurb, GLint knotCount, GLfloat* knots, GLint stride, GLfloat* control,
                        GLint order, GLenum type) {
  const int components = type == GL_MAP1_COLOR_4 || type == GL_MAP1_VERTEX_4 ? 4 : 3;
  std::string points = "(";
  // A curve has as many control points as knots less its order: 8 knots of order 4 give 4 points.
  // When the order is not below the knot count, nothing is read.
  for (GLint i = 0; control && i < knotCount - order; ++i) {
    if (i > 0) points += ", ";
    points += FloatList(control + ptrdiff_t(i) * stride, components);
  }
  Recorder().Append("gluNurbsCurve(" + GLUName(nurb) + ", " + std::to_string(knotCount) + ", " +
                    FloatList(knots, knotCount) + ", " + std::to_string(stride) + ", " + points + "), " +
                    std::to_string(order) + ", " + RecordedEnumName(type) + ")");
}
void RecordedEndCurve(GLUnurbs* nurb) {
  TRecordingGL& recorder = Recorder();
  // Logged before the callback runs, so that whatever the callback itself records comes after the
  // gluEndCurve line.
  recorder.Append("gluEndCurve(" + GLUName(nurb) + ")");
  // A test sets this member to make the curve fail; at 0 the call ends here and no callback is
  // made.
  if (recorder.NurbsErrorAtEndCurve == 0) return;
  // Nothing happens for a renderer without a callback. The stored pointer has a generic function
  // type and must be cast back before the call, so the program must have registered a function
  // that takes one GLenum and returns nothing.
  if (_GLUfuncptr callback = recorder.NurbsErrorCallback(nurb))
    reinterpret_cast<void (*)(GLenum)>(callback)(recorder.NurbsErrorAtEndCurve);
}
const GLubyte* RecordedGLUErrorString(GLenum code) {
  // The code is logged in decimal and the text returned is the same for each code, so a test can
  // tell the message came from here.
  Recorder().Append("gluErrorString(" + std::to_string(code) + ")");
  static const GLubyte text[] = "recorded GLU error";
  return text;
}

}  // namespace

// Binding needs no recorder yet, but each call made through the table does. As with the GL table,
// an entry left out here makes the TRecordingGL constructor throw.
void BindRecordingGLUTable(TGLUEntryPoints& t) {
  t.NewQuadric.Bind(&RecordedNewQuadric);
  t.DeleteQuadric.Bind(&RecordedDeleteQuadric);
  t.QuadricDrawStyle.Bind(&RecordedQuadricEnum<"gluQuadricDrawStyle">);
  t.QuadricNormals.Bind(&RecordedQuadricEnum<"gluQuadricNormals">);
  t.QuadricOrientation.Bind(&RecordedQuadricEnum<"gluQuadricOrientation">);
  t.QuadricTexture.Bind(&RecordedQuadricTexture);
  t.Cylinder.Bind(&RecordedCylinder);
  t.Sphere.Bind(&RecordedSphere);
  t.Disk.Bind(&RecordedDisk);
  t.PartialDisk.Bind(&RecordedPartialDisk);
  t.NewNurbsRenderer.Bind(&RecordedNewNurbsRenderer);
  t.DeleteNurbsRenderer.Bind(&RecordedDeleteNurbsRenderer);
  t.NurbsProperty.Bind(&RecordedNurbsProperty);
  t.NurbsCallback.Bind(&RecordedNurbsCallback);
  t.BeginCurve.Bind(&RecordedBeginCurve);
  t.NurbsCurve.Bind(&RecordedNurbsCurve);
  t.EndCurve.Bind(&RecordedEndCurve);
  t.ErrorString.Bind(&RecordedGLUErrorString);
}

// A name missing from the table counts as a query of one value, so the result is never 0.
size_t QueryValueCount(GLenum pname) {
  const auto found = QueryValueCounts().find(pname);
  return found == QueryValueCounts().end() ? 1 : size_t(found->second);
}

std::string RecordedEnumName(GLenum value) {
  // Turns the ordered list into a lookup by value, once. emplace ignores a key that is already
  // there, and this is what makes the first listed name win.
  static const std::unordered_map<GLenum, const char*> byValue = [] {
    std::unordered_map<GLenum, const char*> map;
    for (const auto& [enumValue, name] : EnumNames()) map.emplace(enumValue, name);
    return map;
  }();
  const auto found = byValue.find(value);
  if (found != byValue.end()) return found->second;
  char hex[16];
  // At least four digits, the usual way to write GL enumerants: 2 becomes 0x0002. Tests can thus
  // name a value that the list lacks.
  std::snprintf(hex, sizeof hex, "0x%04X", value);
  return hex;
}

// to_chars writes the shortest text that reads back as the same float, without regard to the
// locale: 0.1f gives "0.1" and 1.0f gives "1". Widened to double first, 0.1f would come out as
// 0.10000000149011612. The buffer is long enough for any result, so the error code isn't looked
// at.
std::string RecordedFloat(float value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// Kept apart from the float form so that a double keeps its full precision in the log.
std::string RecordedFloat(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// Remembers the thread's tables and recorder before anything is replaced. Binding and checks come
// next and installing comes last, so an exception for an unbound entry leaves the thread as it
// was; that matters, because the destructor doesn't run for an object whose constructor throws.
TRecordingGL::TRecordingGL()
    : FPreviousTable(&ThreadGLTable()), FPreviousGLUTable(&ThreadGLUTable()), FPreviousRecorder(tRecorder) {
  BindRecording(Table);
  for (const TGLEntryBase* entry : Table.Entries())
    if (!entry->Loaded()) throw EOpenGLError(std::string("recording GL table leaves ") + entry->Name() + " unbound");
  BindRecordingGLUTable(GLU);
  for (const TGLEntryBase* entry : GLU.Entries())
    if (!entry->Loaded()) throw EOpenGLError(std::string("recording GLU table leaves ") + entry->Name() + " unbound");
  // No loading from a GL library takes place here, so the flag is set by hand.
  Table.FInitialized = true;
  // The default version is 2.1; a test may call SetVersion again for another.
  SetVersion(2, 1);
  tRecorder = this;
  SetThreadGLTable(&Table);
  SetThreadGLUTable(&GLU);
}

// Restores what the constructor saw, so that an outer recorder goes on logging after an inner one
// ends. Destroying nested recorders in another order would put back a pointer to one already gone.
TRecordingGL::~TRecordingGL() {
  tRecorder = FPreviousRecorder;
  // If the earlier table was the shared placeholder, the thread is given null instead of that
  // table's address; the next line treats the GLU library's table likewise.
  SetThreadGLTable(FPreviousTable == &PlaceholderGLTable() ? nullptr : FPreviousTable);
  SetThreadGLUTable(FPreviousGLUTable == &LibraryGLUTable() ? nullptr : FPreviousGLUTable);
}

// Gives -1, which is GL's own answer for an attribute the program doesn't have, unless the test
// has set a location for the name.
GLint TRecordingGL::AttribLocation(const std::string& name) const {
  const auto found = FAttribLocations.find(name);
  return found == FAttribLocations.end() ? -1 : found->second;
}

void* TRecordingGL::NewGLUObject(const std::string& kind) {
  FGLUObjects.emplace_back();
  // The element's address is the handle given out and the key of FGLUNames, so the container must
  // not move its elements when it grows.
  void* object = &FGLUObjects.back();
  // A new kind starts from 0 and is raised before use: quadric1, quadric2, and separately nurbs1.
  // Numbers are not used again after a delete.
  FGLUNames[object] = kind + std::to_string(++FGLUCounts[kind]);
  return object;
}

// A pointer that NewGLUObject never gave out is logged as "unknown", so a stray handle shows in
// the log instead of stopping the test.
std::string TRecordingGL::GLUObjectName(const void* object) const {
  if (!object) return "null";
  const auto found = FGLUNames.find(object);
  return found == FGLUNames.end() ? "unknown" : found->second;
}

// Each renderer has its own callback; null means that none was registered, and RecordedEndCurve
// then reports nothing.
_GLUfuncptr TRecordingGL::NurbsErrorCallback(const void* renderer) const {
  const auto found = FNurbsErrorCallbacks.find(renderer);
  return found == FNurbsErrorCallbacks.end() ? nullptr : found->second;
}

// Null when the thread has no recorder, unlike Recorder(), which throws.
TRecordingGL* TRecordingGL::Current() { return tRecorder; }

std::vector<std::string> TRecordingGL::CallsOf(std::string_view name) const {
  std::vector<std::string> calls;
  // The bracket must follow the name directly, so "glColor4f" finds glColor4f(...) but not
  // glColor4fv(...). The length is tested first, which keeps the index in range. The calls come
  // back in the order they were made.
  for (const std::string& call : FLog)
    if (call.size() > name.size() && call.compare(0, name.size(), name) == 0 && call[name.size()] == '(')
      calls.push_back(call);
  return calls;
}

void TRecordingGL::SetVersion(int major, int minor) {
  // 2.1 becomes 21, so minor must be a single digit for the comparison to hold.
  const int version = major * 10 + minor;
  const std::pair<bool TGLExtensionsAndEntryPoints::*, int> flags[] = {
      {&TGLExtensionsAndEntryPoints::VERSION_1_0, 10}, {&TGLExtensionsAndEntryPoints::VERSION_1_1, 11},
      {&TGLExtensionsAndEntryPoints::VERSION_1_2, 12}, {&TGLExtensionsAndEntryPoints::VERSION_1_3, 13},
      {&TGLExtensionsAndEntryPoints::VERSION_1_4, 14}, {&TGLExtensionsAndEntryPoints::VERSION_1_5, 15},
      {&TGLExtensionsAndEntryPoints::VERSION_2_0, 20}, {&TGLExtensionsAndEntryPoints::VERSION_2_1, 21},
      {&TGLExtensionsAndEntryPoints::VERSION_3_0, 30}, {&TGLExtensionsAndEntryPoints::VERSION_3_1, 31},
      {&TGLExtensionsAndEntryPoints::VERSION_3_2, 32}, {&TGLExtensionsAndEntryPoints::VERSION_3_3, 33},
      {&TGLExtensionsAndEntryPoints::VERSION_4_0, 40}, {&TGLExtensionsAndEntryPoints::VERSION_4_1, 41},
      {&TGLExtensionsAndEntryPoints::VERSION_4_2, 42}};
  // Sets each flag anew, true up to the version and false above it, so lowering the version clears
  // what a higher one had set. For 2.1 the flags up to VERSION_2_1 are true and VERSION_3_0 is
  // false.
  for (const auto& [flag, atLeast] : flags) Table.*flag = version >= atLeast;
}

// Replaces any earlier answer for the name. The count is checked first, so a script that is
// refused leaves the earlier one in place. It serves the integer, double and texture queries.
void TRecordingGL::SetInteger(GLenum pname, std::initializer_list<GLint> values) {
  CheckScriptCount(pname, values.size());
  FIntegers[pname] = values;
}

// Read by glGetFloatv alone; a name that the program also queries as integers needs SetInteger as
// well.
void TRecordingGL::SetFloats(GLenum pname, std::initializer_list<GLfloat> values) {
  CheckScriptCount(pname, values.size());
  FFloats[pname] = values;
}

void TRecordingGL::CheckScriptCount(GLenum pname, size_t count) {
  const size_t answered = QueryValueCount(pname);
  // Too many values are refused, since WriteAnswer would drop the surplus unseen. Too few are
  // allowed and are filled up with zeros.
  if (count > answered)
    throw EOpenGLError("the script gives " + std::to_string(count) + " values for " + RecordedEnumName(pname) +
                       ", which GL answers with " + std::to_string(answered));
}

// Null means that nothing was set, which WriteAnswer turns into zeros. The pointer leads into the
// recorder's own map and is meant for use at once.
const std::vector<GLint>* TRecordingGL::IntegerScript(GLenum pname) const {
  const auto found = FIntegers.find(pname);
  return found == FIntegers.end() ? nullptr : &found->second;
}

const std::vector<GLfloat>* TRecordingGL::FloatScript(GLenum pname) const {
  const auto found = FFloats.find(pname);
  return found == FFloats.end() ? nullptr : &found->second;
}

// Hands out the queued errors oldest first and forgets each, so the same error is reported once.
GLenum TRecordingGL::NextError() {
  if (FErrors.empty()) return GL_NO_ERROR;
  const GLenum error = FErrors.front();
  FErrors.pop_front();
  return error;
}

GLuint TRecordingGL::Generate(char kind, GLsizei count) {
  // Each kind has its own counter, held by reference so that the loop below advances the stored
  // value. A new entry starts at 0, which GL reserves for "no object", hence the step to 1.
  GLuint& next = FNextName[kind];
  if (next == 0) next = 1;
  const GLuint first = next;
  // The counter only goes up, so a deleted name is not given out again and a stale one can't pass
  // for a new object. Generating 2 and then 3 textures gives 1 to 2 and then 3 to 5.
  for (GLsizei i = 0; i < count; ++i) FAlive.insert({kind, next++});
  return first;
}

// Fills a table the caller owns, without making it the thread's table and without the check for
// unbound entries. Calls through it still need a TRecordingGL on the calling thread. Flags above
// 2.1 are not touched and keep the value the table had.
void BindRecordingTable(TGLExtensionsAndEntryPoints& table) {
  BindRecording(table);
  table.FInitialized = true;
  table.VERSION_1_0 = table.VERSION_1_1 = table.VERSION_1_2 = table.VERSION_1_3 = table.VERSION_1_4 =
      table.VERSION_1_5 = table.VERSION_2_0 = table.VERSION_2_1 = true;
}
