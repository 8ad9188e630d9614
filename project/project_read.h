#pragma once
// What reading a project file gives back and asks on the way: the outcome of
// a read (TProjectRead), the one question a read asks (where a site's lost
// data files went: ILostFileQuestions) and the progress a long read or save
// reports (TProjectFileProgress). The project window shows a read once it is
// complete (TProjectForm::ShowProject); nothing here calls a window.
//
// User-interface thread only.

#include "platform/ui/modal_results.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// What one lost-file question carries in and out (see lost_file_forms.h).
struct TLostFiles {
  QString Caption;
  QStringList PathOlds, PathNews, EtalonSL, AllOk;
  // In: the site's reference file; out: the one to use.
  QString siteETALONFILENAME;
};

class ILostFileQuestions {
public:
  virtual ~ILostFileQuestions() = default;
  // Asks where the lost files of a site went: mrOk with the new names and
  // reference, mrRetry to ask again; any other answer leaves every lost file
  // without a new name and the reference as it was.
  virtual TModalResult AskLostFiles(TLostFiles& lost) = 0;
};

// One report of a read or a save under way, in the steps of a progress bar.
struct TProgressReport {
  enum TKind : uint8_t {
    prStart,  // Count steps follow: the bar starts again at 0
    prStep,   // one step done; Text names the file it was about
    prText,   // only the text changes
  };
  TKind Kind = prText;
  int Count = 0;
  QString Text;
};
// Empty: nobody follows the work.
using TProjectFileProgress = std::function<void(const TProgressReport&)>;

// The outcome of TProjectFile::Read.
struct TProjectRead {
  // A site as read, in the project's order.
  struct TSiteRead {
    QString Title;
    // The data files its profiles were read from, in file order, as found on
    // disk or named by the lost-file answer (a file still missing included).
    QStringList ProfileFiles;
  };
  // The project's GPS reference point: plane metres (0: none) and degrees.
  struct TGpsOrigin {
    double X = 0, Y = 0, Latitude = 0, Longitude = 0;
  };

  // False: nothing was read (the file cannot be opened, is of another format
  // or a newer version, or holds no site); a message said which, and the
  // project is as it was.
  bool Ok = false;
  QString FileName;
  std::vector<TSiteRead> Sites;
  // The site selected after the read: the stored one, or the first when the
  // stored one does not exist.
  int SelectedSite = -1;
  // The strip zoom factor every site read took.
  int32_t ZoomFactor = 0;
  // The background picture the file names (empty: none) and whether it could
  // be read.
  QString Background;
  bool BackgroundShown = false;
  TGpsOrigin GpsOrigin;
  // The file had a report or a 3D-model section: the lists were replaced.
  bool ReportsRead = false, ModelsRead = false;
  // Not empty: the file is damaged and was read without the lines this
  // message names. Saving over it would lose them, so the project must keep
  // no file name of its own.
  QString DamageMessage;

  bool Damaged() const { return !DamageMessage.isEmpty(); }
};
