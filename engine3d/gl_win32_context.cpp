#include "engine3d/gl_win32_context.h"

#include "engine3d/stage_log.h"


const TGLContextClass& TGLWin32Context::StaticClass() {
  static const TGLContextClass info("TGLWin32Context", &TGLContext::StaticClass(),
                                    &TGLContextClass::Construct<TGLWin32Context>);
  return info;
}

TGLWin32Context::~TGLWin32Context() { DestroyOnFree(); }

void TGLWin32Context::CreateSharing(int width, int height) {
  TGLWin32Context* service = dynamic_cast<TGLWin32Context*>(GetServiceContext());
  if (service == this || (service && !service->IsValid())) service = nullptr;
  TGLWin32Context* partner = service;
  if (!partner && FShareContext && FShareContext->IsValid()) partner = FShareContext;
  if (partner) {
    try {
      FRC.Create(&partner->FRC, width, height);
      FShareGroup = partner->FShareGroup;
    } catch (const EEglError&) {
      GetEngineLog()->LogError(partner == service
                                   ? QStringLiteral("DoCreateContext - Failed to share contexts with resource context")
                                   : QStringLiteral("DoCreateContext - Failed to share contexts"));
      partner = nullptr;
    }
  }
  if (!partner) {
    FRC.Create(nullptr, width, height);
    FShareGroup = std::make_shared<int>(0);
    return;
  }
  // Now in one share group: both list each other, and every context either shared with.
  ShareLists(partner);
}

void TGLWin32Context::DoCreateContext(TGLOutputDevice outputDevice) {
  const int width = outputDevice ? outputDevice->Width : 0;
  const int height = outputDevice ? outputDevice->Height : 0;
  try {
    CreateSharing(width, height);
  } catch (const EEglError& error) {
    throw EGLContext(QString::fromStdString(error.what()));
  }
  FDevice = outputDevice;
}

void TGLWin32Context::DoCreateMemoryContext(TGLOutputDevice outputDevice, int width, int height, int bufferCount) {
  try {
    EglDisplay();
  } catch (const EEglError&) {
    // The display offers no configuration with a pbuffer surface.
    throw EPBuffer(QStringLiteral("WGL_ARB_pbuffer support required."));
  }
  // Mesa's configurations have no auxiliary buffers: one colour buffer only.
  if (bufferCount > 1) throw EPBuffer(QStringLiteral("Format not supported for pbuffer operation."));
  if (width <= 0 || height <= 0) throw EPBuffer(QStringLiteral("Unabled to create pbuffer."));
  try {
    CreateSharing(width, height);
  } catch (const EEglError& error) {
    if (std::string(error.what()).rfind("eglCreatePbufferSurface", 0) == 0)
      throw EPBuffer(QStringLiteral("Unabled to create pbuffer."));
    throw EGLContext(QString::fromStdString(error.what()));
  }
  FDevice = outputDevice;
}

bool TGLWin32Context::DoShareLists(TGLContext* other) {
  auto* partner = dynamic_cast<TGLWin32Context*>(other);
  if (!partner) throw EGLContext(QStringLiteral("Incompatible contexts"));
  FShareContext = partner;
  if (!IsValid() || !partner->IsValid()) return false;
  return FShareGroup && FShareGroup == partner->FShareGroup;
}

void TGLWin32Context::DoDestroyContext() {
  try {
    FRC.Destroy();
  } catch (const EEglError& error) {
    GetEngineLog()->LogError(QStringLiteral("Delete context failed") + QStringLiteral(": ") +
                             QString::fromStdString(error.what()));
  }
  FDevice = nullptr;
  FShareGroup.reset();
  if (FShareContext && !FShareContext->IsValid()) FShareContext = nullptr;
}

void TGLWin32Context::DoActivate() {
  try {
    FRC.MakeCurrent();
  } catch (const EEglError& error) {
    GetEngineLog()->LogError(QStringLiteral("Context activation failed: %1, %2")
                                 .arg(QString::number(uint32_t(error.Code()), 16).toUpper(),
                                      QString::fromStdString(EglErrorName(error.Code()))));
    throw EAbort();
  }
  if (!GL().FInitialized) GL().Initialize();
}

void TGLWin32Context::DoDeactivate() {
  try {
    FRC.Release();
  } catch (const EEglError&) {
    GetEngineLog()->LogError(QStringLiteral("Context deactivation failed"));
    throw EAbort();
  }
}

void TGLWin32Context::SwapBuffers() {
  if (!FRC.HasSurface() || !Options().Contains(rcoDoubleBuffered)) return;
  FRC.SwapBuffers();
}

void GLWin32ContextUnitInitialization() { RegisterContextClass(TGLWin32Context::StaticClass()); }
