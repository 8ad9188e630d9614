#pragma once
// A form's engine components in one component stream ("TPF0"), as a form
// resource holds them: the form is the stream's object (under the class name
// its caller gives and the form's name), and the form's named components
// follow as its child objects, in the order the form owns them:
//   - each scene, with its objects below it as the scene's own stream holds
//     them (stage.h);
//   - each material library, with its stored properties (its materials as
//     one collection value "Materials", each item with its Name, Tag and the
//     values that differ from a new item's).
// The form's other components (controls, the scene objects themselves, which
// their scene carries) are not written.
//
// Reading checks the whole stream before anything changes: the form's class,
// each component's class (a scene or a material library class), name (given,
// an identifier, used once in the stream and by no other component of the
// form, unless that component is of the same class and is read into), every
// property and every reference. Then the missing components are made, owned
// by the form; the libraries take their values first, so that the scenes'
// materials find their library materials; last each scene's objects are
// replaced by the stream's. References are resolved against the stream's
// components and objects, then the form's other components. A damaged stream
// raises EReadError naming what was wrong, and the form keeps what it had.
//
// Threads: user-interface thread only.

#include "platform/rtl/streams.h"

#include <QString>

class TComponent;

void WriteFormStream(TStream& stream, TComponent& form, const QString& formClassName);
// EReadError "Invalid stream format" for a stream of another form class.
void ReadFormStream(TStream& stream, TComponent& form, const QString& formClassName);
