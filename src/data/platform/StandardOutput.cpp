/*
 * Writes to stdout and reports failures; finish() must come last, as buffered bytes may fail only
 * when flushed.
 */
#include "data/platform/StandardOutput.h"

#include <cstdio>

namespace StandardOutput {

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
