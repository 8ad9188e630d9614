#include "platform/ui/sound.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QSoundEffect>
#include <QUrl>

#include <memory>

namespace {

// Qt Multimedia's sound effect: it loads and plays on its own, and simply stays
// silent when the machine has no audio device. A missing resource is not
// handed to it: the effect would count as playing until its load failed, which
// on a busy machine holds up the next sound for a while.
class TSoundEffectOutput final : public ISoundOutput {
public:
  bool Busy() override {
    return effect_ && effect_->isPlaying() && effect_->status() != QSoundEffect::Error;
  }
  void Start(const QString& resourceName) override {
    if (resourceName == QLatin1String(DefaultBeepSound)) {
      QApplication::beep();
      return;
    }
    if (!QFile::exists(QStringLiteral(":/wave/%1.wav").arg(resourceName))) return;
    if (!effect_) effect_ = std::make_unique<QSoundEffect>();
    const QUrl source(WaveResourceUrl(resourceName));
    if (effect_->source() != source) effect_->setSource(source);
    effect_->play();
  }

private:
  std::unique_ptr<QSoundEffect> effect_;
};

ISoundOutput*& ReplacedOutput() {
  static ISoundOutput* output = nullptr;
  return output;
}

// The machine's output is made on first use and released with the
// application (ReleaseSoundOutput): a sound effect left to the exit handlers
// would go after Qt Multimedia's own sample cache, and its release then waits
// for ever on that cache's lock.
std::unique_ptr<TSoundEffectOutput>& MachineOutput() {
  static std::unique_ptr<TSoundEffectOutput> machine;
  return machine;
}

// A sound asked for with no application (before it, or once it is gone)
// goes nowhere.
class TSilentOutput final : public ISoundOutput {
public:
  bool Busy() override { return false; }
  void Start(const QString&) override {}
};

ISoundOutput& Output() {
  if (ISoundOutput* replaced = ReplacedOutput()) return *replaced;
  std::unique_ptr<TSoundEffectOutput>& machine = MachineOutput();
  if (!machine) {
    static TSilentOutput silent;
    if (!QCoreApplication::instance()) return silent;
    machine = std::make_unique<TSoundEffectOutput>();
  }
  return *machine;
}

}  // namespace

QString WaveResourceUrl(const QString& resourceName) {
  return QStringLiteral("qrc:/wave/%1.wav").arg(resourceName);
}

bool PlayWaveResource(const QString& resourceName) {
  ISoundOutput& output = Output();
  if (output.Busy()) return false;
  output.Start(resourceName);
  return true;
}

void MessageBeep() { Output().Start(QString::fromLatin1(DefaultBeepSound)); }

void SetSoundOutput(ISoundOutput* output) { ReplacedOutput() = output; }

void ReleaseSoundOutput() { MachineOutput().reset(); }
