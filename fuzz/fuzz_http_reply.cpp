// Any bytes as an update server's reply on the wire, fed to the bounded reader
// whole and then again in pieces whose sizes come from the first byte: both
// readings must agree, and the body never passes the limit.

#include "data/platform/Http.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype step = 1 + data[0] % 17;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    constexpr qint64 limit = 256;

    Http::ReplyReader whole(limit);
    whole.feed(bytes);
    whole.finish();

    Http::ReplyReader pieces(limit);
    for (qsizetype at = 0; at < bytes.size(); at += step)
        pieces.feed(bytes.sliced(at, std::min(step, bytes.size() - at)));
    pieces.finish();

    if (whole.body().size() > limit || pieces.body().size() > limit)
        std::abort();
    if (whole.state() != pieces.state() || whole.body() != pieces.body() || whole.status() != pieces.status())
        std::abort();
    return 0;
}
