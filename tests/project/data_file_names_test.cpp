// The names of a data file's companions: tool-chain side files, a report's plan
// picture and the numbered name of a clashing copy.

#include "project/data_file_names.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

TEST(DataFileNames, SideFilesReplaceTheExtensionOfTheFileNameOnly) {
  const struct {
    const char16_t* data;
    const char16_t* tools;
    const char16_t* multiTools;
  } cases[] = {
      {u"/d/A.dezo", u"/d/A.tls", u"/d/A.btls"},
      {u"/d/B.frn", u"/d/B.tls", u"/d/B.btls"},
      {u"/d/a.b.FRN", u"/d/a.b.tls", u"/d/a.b.btls"},  // the last "." counts
      {u"C:\\survey\\P.dezo", u"C:\\survey\\P.tls", u"C:\\survey\\P.btls"},
      {u"x.", u"x.tls", u"x.btls"},
      // No extension: no side file, rather than the data file itself.
      {u"/d/line", u"", u""},
      {u"/data/site.v2/line", u"", u""},  // a dotted folder is no extension
      {u"C:\\site.v2\\line", u"", u""},
      {u"/d/.dezo", u"", u""},  // the name's first character
      {u".dezo", u"", u""},
      {u"", u"", u""},
  };
  for (const auto& c : cases) {
    const QString data = QString::fromUtf16(c.data);
    EXPECT_EQ(GetToolsFileName(data), QString::fromUtf16(c.tools)) << data.toStdString();
    EXPECT_EQ(GetMultiToolsFileName(data), QString::fromUtf16(c.multiTools)) << data.toStdString();
  }
}

TEST(DataFileNames, ReportPictureAndNumberedNames) {
  const struct {
    const char16_t* name;
    const char16_t* picture;
    const char16_t* numbered;  // AddNumberToFileName(12, name)
  } cases[] = {
      {u"/r/R.mpreport", u"/r/R_plane.jpg", u"/r/R_12.mpreport"},
      {u"R.mpreport", u"R_plane.jpg", u"R_12.mpreport"},
      {u"/out/Survey/1/p.x.dezo", u"/out/Survey/1/p.x_plane.jpg", u"/out/Survey/1/p.x_12.dezo"},
      {u"D:\\x\\P.dezo", u"D:\\x\\P_plane.jpg", u"D:\\x\\P_12.dezo"},
      // Without an extension of the file name: the picture follows the whole
      // name, as the report editor writes it; the numbered name is unchanged.
      {u"/r/report", u"/r/report_plane.jpg", u"/r/report"},
      {u"/r.d/report", u"/r.d/report_plane.jpg", u"/r.d/report"},
      {u"/r/.mpreport", u"/r/_plane.jpg", u"/r/.mpreport"},
  };
  for (const auto& c : cases) {
    const QString name = QString::fromUtf16(c.name);
    EXPECT_EQ(ReportPictureName(name), QString::fromUtf16(c.picture)) << name.toStdString();
    EXPECT_EQ(AddNumberToFileName(12, name), QString::fromUtf16(c.numbered)) << name.toStdString();
  }
  EXPECT_EQ(AddNumberToFileName(0, QStringLiteral("/o/p.dezo")), QStringLiteral("/o/p_0.dezo"));
  EXPECT_EQ(AddNumberToFileName(-3, QStringLiteral("/o/p.dezo")), QStringLiteral("/o/p_-3.dezo"));
}

TEST(DataFileNames, ContainerKindByExtensionInAnyCase) {
  EXPECT_TRUE(IsFrnFileName(QStringLiteral("/d/B.frn")));
  EXPECT_TRUE(IsFrnFileName(QStringLiteral("/d/B.FrN")));
  EXPECT_FALSE(IsFrnFileName(QStringLiteral("/d/B.dezo")));
  EXPECT_FALSE(IsFrnFileName(QStringLiteral("/d/B.frnx")));
  EXPECT_FALSE(IsFrnFileName(QStringLiteral("/d.frn/B")));
  EXPECT_FALSE(IsFrnFileName(QStringLiteral("/d/.frn")));
  EXPECT_FALSE(IsFrnFileName(QString()));
}

}  // namespace
