#include "data/platform/StandardOutput.h"

#include <cstdio>
#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace StandardOutput {

bool write(QByteArrayView bytes)
{
#ifdef Q_OS_WIN
    // The bytes as they are, as elsewhere: no "\r" before every "\n" (a TSV or
    // JSON piped to a file is then the same on both systems).
    static const bool binary = _setmode(_fileno(stdout), _O_BINARY) != -1;
    Q_UNUSED(binary);
#endif
    if (bytes.isEmpty())
        return std::ferror(stdout) == 0;
    return std::fwrite(bytes.data(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
}

bool finish()
{
    const bool flushed = std::fflush(stdout) == 0;
    return flushed && std::ferror(stdout) == 0;
}

} // namespace StandardOutput
