#include "data/platform/StandardOutput.h"

#include <cstdio>
#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace StandardOutput {

#ifdef Q_OS_WIN
namespace {
// The bytes as they are, as elsewhere, whoever writes them (a QTextStream too):
// no "\r" before every "\n", so a TSV or JSON is the same file on both systems.
[[maybe_unused]] const bool binaryStreams =
    _setmode(_fileno(stdout), _O_BINARY) != -1 && _setmode(_fileno(stderr), _O_BINARY) != -1;
} // namespace
#endif

bool write(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return std::ferror(stdout) == 0;
    return std::fwrite(bytes.data(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
}

bool finish()
{
    const bool flushed = std::fflush(stdout) == 0;
    // The error flag stays set after an earlier failed write.
    return flushed && std::ferror(stdout) == 0;
}

} // namespace StandardOutput
