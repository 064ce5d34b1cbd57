#pragma once

#include <QByteArrayView>

// The tools' standard output, with every write checked: a full disk, a closed
// pipe or /dev/full must end the tool with a failure, not with success.
namespace StandardOutput {

// False when the bytes could not be handed on.
bool write(QByteArrayView bytes);
// Flushes; false when anything written so far was lost.
bool finish();

} // namespace StandardOutput
