#include "engine3d/material_library.h"
#include <stdexcept>
void TGLMaterialLibrary::SaveToStream(TStream&) { throw std::logic_error("x"); }
void TGLMaterialLibrary::LoadFromStream(TStream&) { throw std::logic_error("x"); }
