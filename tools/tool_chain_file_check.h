#pragma once
// Whether a tool-chain file reads whole, without a window: the file is read
// as a radargram window reads a profile's chain (radargram/view2d_tools.cpp),
// each record by the tool the registry creates for its name, and it reads
// whole when every byte of it is taken and nothing is left out:
//   single-channel ("TOOLS", "TLS_3", "TLS3U" with the format byte 16) and
//   multichannel ("BTLS5U" of version 0 or 1, at most five channels): a header
//   of that layout; every record inside the file, past its start, of a tool
//   this version creates for the name (in a later channel, the tool of the
//   same place in the first), which reads its record to the end and leaves no
//   value out (tool_record.h), under the same caption in every channel; no
//   byte behind the last record.
// A record of a tool this version does not have, which a window shows by its
// name and tells as not read (a save of the window's chain would drop it), is
// not read: the file does not read whole. Nothing is shown or written.
//
// The registry is the start-up set in the interface's language now (a record's
// name matches as in the windows: in that language or in English), with the
// tool classes the program registered (the imaging tools' once their library's
// start-up ran). User-interface thread (the tools are made and read there).

#include <QString>

// multi: the layout of a container's chain (".btls"), else a profile's (".tls").
bool ToolChainFileReadsWhole(const QString& fileName, bool multi);
