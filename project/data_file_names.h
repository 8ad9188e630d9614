#pragma once
// Names of the files that go with a data file (a ".dezo" profile or a ".frn"
// container): its tool-chain side files and, for a report, its plan picture;
// the numbered form of a file name that an export gives a clashing copy; and
// when two names stand for one data file.
//
// The "." that starts an extension is looked for in the file name alone (after
// the last folder delimiter, '/' or '\'), never in a folder name: a file
// "/data/site.v2/line" has no extension. A file name whose only "." is its first
// character (".dezo") has no extension either.

#include "platform/rtl/resource_strings.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// True when a and b name the same data file. Names compare as the file system
// compares them, code unit for code unit: "B.frn" and "b.frn" are two files,
// and treating them as one would write one file's data into the other. Every
// look-up of a data file (profiles, channel groups, export lists, the names the
// acquisition program reports) asks here.
bool SameDataFile(const QString& a, const QString& b);
// The position of the first name in names that is the same data file as name;
// -1 when there is none.
qsizetype IndexOfDataFile(const QStringList& names, const QString& name);

// True when the name carries the mark of a data file that was not found when
// the project was read: a "_" before the name. Such a file is never written.
bool IsMissingDataFile(const QString& fileName);
// The data file a name means, the mark of a missing file taken off: the name
// the project file stores, and the file a profile holds whether found or not.
QString DataFileNamed(const QString& fileName);

// True when the file name's extension is ".frn" in any letter case: a
// multichannel container.
bool IsFrnFileName(const QString& fileName);

// The name a channel of data file fileName is shown by in trees, lists and
// exports: the file's name without folder, and for a channel of a container of
// several channels " #" and its number, as the acquisition program numbers a
// window's channels ("c3g.frn #1"). Files keep naming the data file alone.
QString ChannelShownName(const QString& fileName, int32_t channel, int32_t channelCount);

// The name up to and including its extension's "." followed by "tls": the
// single-channel tool chain beside the data file. Empty when the name has no
// extension, so that no side file is ever the data file itself. A side file
// already there under that name in another letter case is the one named.
QString GetToolsFileName(const QString& fileName);
// The same with "btls": the multichannel tool chain.
QString GetMultiToolsFileName(const QString& fileName);
// The picture beside report file reportName, the one name every part uses for
// it (the report editor writes, reads and deletes it, the export copies it):
// the name without its extension followed by "_plane.jpg"
// ("C:\r\plan.mpreport" keeps "C:\r\plan_plane.jpg"), the one already there
// in any letter case ("R_PLANE.JPG" beside "R.MPREPORT" copied from a FAT
// stick), else in lower case; a name without an extension is followed by
// "_plane.jpg".
QString ReportPictureName(const QString& reportName);
// The name with "_" and the decimal number n inserted before its extension's
// "."; unchanged when it has no extension.
QString AddNumberToFileName(int n, const QString& fileName);

// The question for a data file whose name is taken at its destination (the
// export asks it with the name and " ?"; adding files to a site names the file
// after its first line).
RESOURCESTRING(SDoubleDestinationFile, "Double Destination File present.\r\nRename file ");
