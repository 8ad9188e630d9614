#pragma once
// A saved project of two sites for the tests that open it in the real
// Vandrel, and the project tree as read from the screen's pixels: the tree's
// pictures (one colour per role: site, plain profile, selected, left and
// right neighbour) and the rulers' background colours.

#include "platform/rtl/ini_files.h"
#include "profiledata/setting_data.h"
#include "project/profile.h"
#include "project/project_file.h"
#include "project/site.h"
#include "project/vandrel_project.h"
#include "tests/programs/virtual_display.h"
#include "tests/project/profile_fields.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace project_tree_pictures {

// The saved project of two sites in projectFile: South with p0 .. p2, North
// with n0 and n1, each profile a real data file in folder's "data". Within a
// site each later file lies further to the side, so the site keeps them in
// the order written. The file stores South's last profile as the selection.
// Call with ASSERT_NO_FATAL_FAILURE.
inline void WriteSouthAndNorth(const QString& folder, const QString& projectFile) {
  const QDir data(QDir(folder).filePath(QStringLiteral("data")));
  ASSERT_TRUE(QDir().mkpath(data.path()));
  TVandrelProject project(nullptr);
  project.AddSite();
  project.AddSite();
  const auto fill = [&](TSite* site, const QString& title, const QString& prefix, int count) {
    site->SetTitle(title);
    QStringList names;
    for (int i = 0; i < count; ++i)
      names << profile_fields::WriteProfileFile(data, QStringLiteral("%1%2.dezo").arg(prefix).arg(i),
                                                profile_fields::PlacedProfileFields(16));
    site->AddProfilesNoSort(QString(), names, nullptr);
    ASSERT_EQ(site->ProfilesCount(), count);
    for (int i = 0; i < count; ++i) site->Profile(i)->Settings()->SetStartYShift(100 * (count - i));
    site->SetEtalonParamProfile(0);
  };
  ASSERT_NO_FATAL_FAILURE(fill(project.GetSite(0), QStringLiteral("South"), QStringLiteral("p"), 3));
  ASSERT_NO_FATAL_FAILURE(fill(project.GetSite(1), QStringLiteral("North"), QStringLiteral("n"), 2));
  // The selection the file stores, which the open shows: South's last
  // profile, the first node of the tree.
  project.SetSelectedSiteIndex(0);
  project.GetSite(0)->SelectedProfileIndex = 2;
  project.SetFileName(projectFile);
  ASSERT_TRUE(TProjectFile(project).Write(projectFile));
}

// The tree's pictures, 0xRRGGBB: a site's filled box, and a profile's arrow in
// the colour of its role.
constexpr uint32_t kSitePicture = 0x804000;
constexpr uint32_t kPlainProfile = 0x404040;
constexpr uint32_t kSelectedProfile = 0xFF0000;
constexpr uint32_t kLeftNeighbour = 0x0000FF;
constexpr uint32_t kRightNeighbour = 0x00DB1A;
// The rulers' backgrounds, 0xRRGGBB.
constexpr uint32_t kLeftRuler = 0xD6DAFF;
constexpr uint32_t kSelectedRuler = 0xFFD1D1;
constexpr uint32_t kRightRuler = 0xD0FFD0;

// A picture of the tree as found on the screen: its top left pixel, or its
// arrow's first pixel, and its colour; Highlighted on the selected row, where
// the tree draws it tinted with the highlight.
struct TNodePicture {
  int X = 0;
  int Y = 0;
  uint32_t Color = 0;
  bool Highlighted = false;
};

inline uint32_t Pixel(const virtual_display::TScreenPixels& s, int x, int y) {
  return s.Rgb[static_cast<size_t>(y) * static_cast<size_t>(s.Width) + static_cast<size_t>(x)];
}

// A picture's pixel on a selected row: 70 % its own colour, 30 % the
// highlight's.
inline bool TintedBy(uint32_t pixel, uint32_t color, uint32_t highlight) {
  for (int shift : {16, 8, 0}) {
    const int own = static_cast<int>((color >> shift) & 0xFF), tint = static_cast<int>((highlight >> shift) & 0xFF);
    if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - (7 * own + 3 * tint) / 10) > 3) return false;
  }
  return true;
}

// The site pictures: boxes of 12 x 10 pixels in the site colour, top first.
inline std::vector<TNodePicture> SitePictures(const virtual_display::TScreenPixels& s) {
  std::vector<TNodePicture> found;
  for (int y = 1; y + 10 <= s.Height; ++y)
    for (int x = 1; x + 12 <= s.Width; ++x) {
      if (Pixel(s, x, y) != kSitePicture || Pixel(s, x - 1, y) == kSitePicture || Pixel(s, x, y - 1) == kSitePicture)
        continue;
      bool box = true;
      for (int dy = 0; dy < 10 && box; ++dy)
        for (int dx = 0; dx < 12 && box; ++dx) box = Pixel(s, x + dx, y + dy) == kSitePicture;
      if (box) found.push_back({x, y, kSitePicture, false});
    }
  return found;
}

// The profile pictures in the column of pictures one level right of the site
// pictures at siteX, below row top: an arrow's shaft is a run of at least 8
// pixels of a profile colour (tinted on the selected row), two rows high.
// Top first.
inline std::vector<TNodePicture> ProfilePictures(const virtual_display::TScreenPixels& s, int siteX, int top) {
  std::vector<TNodePicture> found;
  const int right = std::min(s.Width, siteX + 52);
  for (int y = top; y < s.Height; ++y) {
    for (int x = siteX + 14; x < right; ++x) {
      const uint32_t c = Pixel(s, x, y), background = Pixel(s, x - 1, y);
      std::optional<TNodePicture> picture;
      for (uint32_t role : {kPlainProfile, kSelectedProfile, kLeftNeighbour, kRightNeighbour}) {
        if (c == role) picture = TNodePicture{x, y, role, false};
        else if (TintedBy(c, role, background)) picture = TNodePicture{x, y, role, true};
        if (picture) break;
      }
      if (!picture) continue;
      int run = 1;
      while (x + run < right && Pixel(s, x + run, y) == c) ++run;
      if (run < 8) {
        x += run - 1;
        continue;
      }
      // The shaft's second row continues the picture found on the row above.
      const bool continues = !found.empty() && found.back().Color == picture->Color && y - found.back().Y <= 2 &&
                             std::abs(found.back().X - x) <= 1;
      if (!continues) found.push_back(*picture);
      break;
    }
  }
  return found;
}

// The tree as the user sees it: each site's profile pictures, top first.
struct TTree {
  std::vector<TNodePicture> Sites;
  std::vector<std::vector<TNodePicture>> Profiles;
};

inline TTree ReadTree(const virtual_display::TScreenPixels& s) {
  TTree tree;
  tree.Sites = SitePictures(s);
  for (size_t i = 0; i < tree.Sites.size(); ++i) {
    std::vector<TNodePicture> below = ProfilePictures(s, tree.Sites[i].X, tree.Sites[i].Y);
    std::vector<TNodePicture> mine;
    for (const TNodePicture& p : below)
      if (i + 1 == tree.Sites.size() || p.Y < tree.Sites[i + 1].Y) mine.push_back(p);
    tree.Profiles.push_back(mine);
  }
  return tree;
}

inline std::string ColorName(uint32_t c) {
  switch (c) {
    case kPlainProfile: return "plain";
    case kSelectedProfile: return "selected";
    case kLeftNeighbour: return "left";
    case kRightNeighbour: return "right";
    default: return "other";
  }
}

// "site: selected* left plain | site: plain plain" (* the highlighted row) for
// a failure's message.
inline std::string Describe(const TTree& tree) {
  std::string text;
  for (size_t i = 0; i < tree.Profiles.size(); ++i) {
    if (i) text += " | ";
    text += "site:";
    for (const TNodePicture& p : tree.Profiles[i]) text += " " + ColorName(p.Color) + (p.Highlighted ? "*" : "");
  }
  return text;
}

// Whether the tree shows, site by site, the profiles' pictures in these
// colours, the selected profile's node as the tree's selected row.
inline bool Shows(const TTree& tree, const std::vector<std::vector<uint32_t>>& expected) {
  if (tree.Profiles.size() != expected.size()) return false;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (tree.Profiles[i].size() != expected[i].size()) return false;
    for (size_t k = 0; k < expected[i].size(); ++k) {
      const TNodePicture& p = tree.Profiles[i][k];
      if (p.Color != expected[i][k] || p.Highlighted != (p.Color == kSelectedProfile)) return false;
    }
  }
  return true;
}

// Waits until the screen shows a tree that passes the check; the last tree
// seen.
inline TTree WaitTree(const virtual_display::TVirtualDisplay& screen, const std::function<bool(const TTree&)>& shows) {
  TTree tree;
  virtual_display::WaitFor(
      [&] {
        tree = ReadTree(screen.Screen());
        return shows(tree);
      },
      kPatience);
  return tree;
}

// The first row in screen column x, within the screen's upper third, that
// shows the active title bar of a window inside the main window (its blue);
// -1 when none does.
inline int ActiveTitleRow(const virtual_display::TScreenPixels& s, int x) {
  for (int y = 0; y < s.Height / 3; ++y) {
    const uint32_t c = Pixel(s, x, y);
    const int r = static_cast<int>((c >> 16) & 0xFF), g = static_cast<int>((c >> 8) & 0xFF),
              b = static_cast<int>(c & 0xFF);
    if (b > 150 && b > r + 80 && b > g + 30) return y;
  }
  return -1;
}

inline bool AnyPixel(const virtual_display::TScreenPixels& s, uint32_t color) {
  return std::find(s.Rgb.begin(), s.Rgb.end(), color) != s.Rgb.end();
}

// A copy of Vandrel in programFolder, whose settings make every folder it
// proposes the surveys folder and show one neighbour on each side of a
// selected profile; the copy's path. Call with ASSERT_NO_FATAL_FAILURE.
inline void InstallVandrel(const QString& programFolder, const QString& surveys, QString& executable) {
  const QFileInfo original(QStringLiteral(VANDREL_EXE));
  executable = QDir(programFolder).filePath(original.fileName());
  ASSERT_TRUE(QFile::copy(original.filePath(), executable));
  TMemIniFile ini(QDir(programFolder).filePath(QStringLiteral("vandrel.ini")));
  for (const char* key : {"LastFolderPrj", "LastOpenFolderPrj", "LastFolderDEZO", "LastFolder3d", "LastFolderScan",
                          "LastFolderReport", "LastFolderDXF"})
    ini.WriteString(QStringLiteral("General"), QString::fromLatin1(key), surveys + u'/');
  ini.WriteInteger(QStringLiteral("General"), QStringLiteral("NumProfilesOnVivira"), 1);
  ini.UpdateFile();
}

}  // namespace project_tree_pictures
