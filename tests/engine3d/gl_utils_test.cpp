// The engine's small helpers: powers of two, byte files (with the stream and
// file-access hooks), the square-root table, the boxes, the save-picture dialog
// and the picture class of an extension.

#include "engine3d/application_file_io.h"
#include "engine3d/gl_utils.h"
#include "platform/rtl/streams.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/dialog_script.h"
#include "platform/ui/jpeg_image.h"
#include "platform/ui/png_image.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace gl_utils_test {

// Reads through QFile directly instead of through the helpers being tested, so an error shared by
// saving and loading cannot cancel itself out. An unopenable file yields a marker text, which
// differs from an empty file.
QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The assertion leaves just this function when the file cannot be opened. The failure is recorded,
// but the calling test carries on.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Removes the hooks a test installed, whatever the test's outcome.
struct THookGuard {
  ~THookGuard() {
    SetDataFileStreamHook({});
    SetFileAccessHook({});
  }
};

TEST(GLUtils, NextPowerOfTwo) {
  // Zero and negative numbers give 1, and exact powers stay as they are. The result is 64 bits
  // wide because inputs above 2^30 round up to 2^31, which does not fit a signed 32-bit integer.
  const std::pair<int32_t, int64_t> cases[] = {
      {-3, 1},      {0, 1},       {1, 1},          {2, 2},          {3, 4},
      {512, 512},   {513, 1024},  {1000, 1024},    {1024, 1024},    {1025, 2048},
      {1 << 30, int64_t{1} << 30}, {(1 << 30) + 1, int64_t{1} << 31}, {INT32_MAX, int64_t{1} << 31},
      {INT32_MIN, 1}};
  for (const auto& [n, expected] : cases) EXPECT_EQ(NextPowerOfTwo(n), expected) << n;
}

TEST(GLUtils, SqrtByteTableIsFilledOnceForEveryThread) {
  const uint8_t* seen[4] = {};
  std::thread threads[4];
  // Each thread writes its own slot, with i captured by value, so the array needs no lock. The
  // slots are read after the joins, when the writes are finished.
  for (int i = 0; i < 4; ++i) threads[i] = std::thread([&seen, i] { seen[i] = GetSqrtByteTable(); });
  for (std::thread& thread : threads) thread.join();
  const uint8_t* table = GetSqrtByteTable();
  for (const uint8_t* other : seen) EXPECT_EQ(other, table);
  // The values match the square root of 255 x index with the fraction cut off: index 4 gives the
  // root of 1020, about 31.9, so 31; index 128 gives about 180.7, so 180.
  const std::map<int, int> expected = {{0, 0}, {1, 15}, {4, 31}, {64, 127}, {128, 180}, {255, 255}};
  for (const auto& [index, value] : expected) EXPECT_EQ(table[index], value) << index;
  for (int i = 1; i < 256; ++i) EXPECT_LE(table[i - 1], table[i]) << i;
}

TEST(GLUtils, BytesToAndFromFiles) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bytes.bin"));
  // The length is passed because the data begins with a zero byte, at which a plain C string would
  // end. Three escaped bytes and "tail" make 7.
  const QByteArray bytes("\x00\x01\xFFtail", 7);
  SaveBytesToFile(path, bytes);
  EXPECT_EQ(FileBytes(path), bytes);
  EXPECT_EQ(LoadBytesFromFile(path), bytes);
  EXPECT_EQ(GetFileSizeByName(path), 7);

  // An empty string truncates the file that is there.
  SaveBytesToFile(path, QByteArray());
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_EQ(QFileInfo(path).size(), 0);
  EXPECT_EQ(LoadBytesFromFile(path), QByteArray());

  // A missing file is empty; a folder is an error, not an empty file.
  const QString missing = dir.filePath(QStringLiteral("none.bin"));
  EXPECT_EQ(LoadBytesFromFile(missing), QByteArray());
  EXPECT_EQ(GetFileSizeByName(missing), 0);
  EXPECT_FALSE(QFile::exists(missing));
  EXPECT_THROW(LoadBytesFromFile(dir.path()), EStreamError);
  EXPECT_THROW(GetFileSizeByName(dir.path()), EStreamError);
}

// Whether SaveBytesToFile(path, bytes) throws a stream error. Root writes into
// read-only folders, so as root the save runs in a child that has given up
// its rights.
bool SaveIsRefused(const QString& path, const QByteArray& bytes) {
  const auto attempt = [&] {
    try {
      SaveBytesToFile(path, bytes);
    } catch (const EStreamError&) {
      return true;
    }
    return false;
  };
  // An ordinary user is already bound by the folder's permissions, so the attempt can run in this
  // process.
  if (geteuid() != 0) return attempt();
  const pid_t child = fork();
  if (child == 0) {
    // The group is given up first, because after setuid the process would no longer have the right
    // to change it. If either call fails, the result counts as not refused, so a save made with
    // root's rights cannot pass the test.
    const bool refused = setgid(65534) == 0 && setuid(65534) == 0 && attempt();
    // The child leaves through _exit, so it does not run the exit handlers inherited from the test
    // program. Exit code 0 stands for a refused save.
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  // A failed fork, a failed wait or a child killed by a signal all give false, so the caller's
  // expectation fails instead of passing by accident.
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(GLUtils, SaveIntoAReadOnlyFolderFailsAndKeepsTheOldFile) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("locked"));
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString path = folder + QStringLiteral("/old.bin");
  WriteFile(path, "old contents");
  const auto readable = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
  const auto enterable = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
  // A temporary directory is private to its creator. Opening it to others lets the child reach the
  // locked folder, so the refusal comes from that folder and not from a path it could not enter.
  ASSERT_TRUE(QFile::setPermissions(dir.path(), readable | enterable | QFileDevice::WriteOwner));
  ASSERT_TRUE(QFile::setPermissions(path, readable));
  // Write permission is taken away last, because the old file had to be created in the folder
  // first.
  ASSERT_TRUE(QFile::setPermissions(folder, readable | enterable));
  EXPECT_TRUE(SaveIsRefused(path, "new"));
  EXPECT_TRUE(SaveIsRefused(path, QByteArray()));
  EXPECT_EQ(FileBytes(path), "old contents");
  // Hidden files are listed too, so a leftover temporary file from the refused saves would show up
  // here.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.bin")});
  // The owner gets write permission back so that the temporary directory can delete its contents
  // when it goes out of scope.
  QFile::setPermissions(folder, readable | enterable | QFileDevice::WriteOwner);
}

TEST(GLUtils, SavingOverAFolderIsRefused) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("target"));
  ASSERT_TRUE(QDir().mkdir(folder));
  EXPECT_THROW(SaveBytesToFile(folder, "x"), EStreamError);
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(GLUtils, HooksRedirectTheFileAccess) {
  THookGuard guard;
  std::map<QString, QByteArray> files{{QStringLiteral("virtual/a.bin"), QByteArray("abc")}};
  QStringList opened;
  // Both hooks look at the same map by reference, so a file created through the stream hook exists
  // for the access hook at once.
  SetFileAccessHook([&files](const QString& name) { return files.count(name) != 0; });
  SetDataFileStreamHook([&](const QString& name, uint16_t mode) -> std::unique_ptr<TStream> {
    // Each opening is noted as name and hexadecimal mode, which lets the test check how a file was
    // opened as well as how often.
    opened << QStringLiteral("%1:%2").arg(name).arg(mode, 0, 16);
    if (mode == fmCreate) files[name] = QByteArray();
    // Indexing the map would insert an unknown name. The checks on b.bin therefore rely on the
    // access hook turning it away before this point.
    return std::make_unique<TMemoryStream>(files[name]);
  });
  EXPECT_TRUE(ApplicationFileIODefined());
  EXPECT_TRUE(FileStreamExists(QStringLiteral("virtual/a.bin")));
  EXPECT_FALSE(FileStreamExists(QStringLiteral("virtual/b.bin")));
  EXPECT_EQ(LoadBytesFromFile(QStringLiteral("virtual/a.bin")), "abc");
  EXPECT_EQ(GetFileSizeByName(QStringLiteral("virtual/a.bin")), 3);
  EXPECT_EQ(LoadBytesFromFile(QStringLiteral("virtual/b.bin")), QByteArray());
  EXPECT_THROW(OpenDataFileStream(QStringLiteral("virtual/b.bin"), fmOpenRead), EDataFileNotFound);
  // Two entries, one from loading and one from asking for the size. None of the three uses of
  // b.bin before this reached the stream hook, not even the direct open that threw.
  EXPECT_EQ(opened, (QStringList{"virtual/a.bin:40", "virtual/a.bin:40"}));

  // Saving goes through the hook's stream, not the disk.
  SaveBytesToFile(QStringLiteral("virtual/c.bin"), "xyz");
  EXPECT_EQ(opened.last(), "virtual/c.bin:ff00");
  EXPECT_FALSE(QFile::exists(QStringLiteral("virtual/c.bin")));

  SetDataFileStreamHook({});
  SetFileAccessHook({});
  EXPECT_FALSE(ApplicationFileIODefined());
  EXPECT_FALSE(FileStreamExists(QStringLiteral("virtual/a.bin")));
}

TEST(GLUtils, AskYesNoQuestionShowsYesAndNo) {
  // The dialog script is shared static state, so it is reset before use and again at the end.
  // Answers are queued before the questions, and the first dialog takes the first one.
  TDialogScript::Reset();
  TDialogScript::QueueAnswer(IDYES);
  TDialogScript::QueueAnswer(IDNO);
  EXPECT_TRUE(AskYesNoQuestion(QStringLiteral("Replace the texture?")));
  EXPECT_FALSE(AskYesNoQuestion(QStringLiteral("Keep it?")));
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Text, "Replace the texture?");
  EXPECT_EQ(shown[0].Buttons, (TMsgDlgButtons{mbYes, mbNo}));
  EXPECT_EQ(shown[1].Text, "Keep it?");

  TDialogScript::Reset();
  TDialogScript::QueueAnswer(IDOK);
  ShowInformationMessage(QStringLiteral("Saved."));
  ASSERT_EQ(TDialogScript::Shown().size(), 1u);
  EXPECT_EQ(TDialogScript::Shown()[0].Text, "Saved.");
  EXPECT_EQ(TDialogScript::Shown()[0].Buttons, TMsgDlgButtons{mbOK});
  TDialogScript::Reset();
}

TEST(GLUtils, SavePictureDialogOffersThePictureFormats) {
  TDialogScript::Reset();
  QString name = QStringLiteral("/tmp/view.bmp");
  TDialogScript::QueueFiles({{}, std::vector<QString>{QStringLiteral("/tmp/chosen.png")}});
  EXPECT_TRUE(ExecuteSavePictureDialog(name, QStringLiteral("Save the view")));
  EXPECT_EQ(name, "/tmp/chosen.png");
  // A missing file list plays the part of a cancelled dialog: the call returns false and the name
  // keeps the choice made before.
  TDialogScript::QueueFiles({{}, std::nullopt});
  EXPECT_FALSE(ExecuteSavePictureDialog(name, QString()));
  EXPECT_EQ(name, "/tmp/chosen.png");
  const std::vector<TShownDialog> shown = TDialogScript::Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Kind, dkSaveFile);
  EXPECT_EQ(shown[0].Title, "Save the view");
  EXPECT_EQ(shown[0].FileName, "/tmp/view.bmp");
  EXPECT_EQ(shown[0].Filter,
            "All (*.bmp;*.jpg;*.jpeg;*.png)|*.bmp;*.jpg;*.jpeg;*.png|Bitmaps (*.bmp)|*.bmp|JPEG Image File "
            "(*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Portable Network Graphics (*.png)|*.png");
  EXPECT_EQ(shown[1].Title, "");
  EXPECT_EQ(shown[1].FileName, "/tmp/chosen.png");
  TDialogScript::Reset();
}

TEST(GLUtils, PictureClassForExtension) {
  // Letter case does not matter and one leading dot is optional. A second dot, a trailing dot or
  // an empty text gives no class, so "..png" is not reduced to "png".
  const std::pair<const char*, const TGraphicClass*> cases[] = {
      {".PNG", &TPngImage::StaticClass()},  {"png", &TPngImage::StaticClass()},
      {"pNg", &TPngImage::StaticClass()},   {".bmp", &TBitmap::StaticClass()},
      {"JPEG", &TJPEGImage::StaticClass()}, {".jpg", &TJPEGImage::StaticClass()},
      {"", nullptr},                        {".", nullptr},
      {".tga", nullptr},                    {"..png", nullptr},
      {"png.", nullptr}};
  for (const auto& [extension, expected] : cases) EXPECT_EQ(PictureClassForExtension(extension), expected) << extension;

  QStringList lines;
  std::vector<const TGraphicClass*> classes;
  ListRegisteredPictureFormats(lines, classes);
  // Further formats may be registered after the first four, so the count is a lower bound and the
  // order is checked for those four alone.
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(lines.mid(0, 4), (QStringList{"bmp=Bitmaps", "jpg=JPEG Image File", "jpeg=JPEG Image File",
                                          "png=Portable Network Graphics"}));
  // The two lists run in parallel, which is why jpg and jpeg each have a line and repeat the same
  // class. Equal lengths also make the four indexed reads below valid.
  ASSERT_EQ(classes.size(), static_cast<size_t>(lines.size()));
  EXPECT_EQ(classes[0]->Name, "TBitmap");
  EXPECT_EQ(classes[1]->Name, "TJPEGImage");
  EXPECT_EQ(classes[2]->Name, "TJPEGImage");
  EXPECT_EQ(classes[3]->Name, "TPngImage");
}

}  // namespace gl_utils_test
