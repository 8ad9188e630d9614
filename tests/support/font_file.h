#pragma once
// Fonts read from their files, for tests whose texts must measure the same on
// every machine, whichever fonts it has installed; provided by the UI test main.

#include <QString>

// Makes the faces of the font file known to the toolkit for the rest of the
// process and returns their family; empty when the file cannot be read or the
// family then names another face.
QString LoadFontFile(const QString& path);
