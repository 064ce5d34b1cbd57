// Every Windows program matches its regular expressions without PCRE2's JIT.
//
// A JIT match gives the thread a JIT stack kept in a thread_local of Qt Core.
// MinGW-w64's GCC frees a thread_local's storage at thread exit before that
// object's destructor runs (GCC bug 80816), so when a query thread ends the
// destructor reads freed memory: an access violation inside winpthreads'
// thread-exit callback, which then keeps winpthreads' key lock, and the
// program hangs at its exit in libstdc++'s unload. Without the JIT no such
// stack is made; the program's expressions are small.

#include <QByteArray>
#include <QtGlobal>

namespace {

void matchWithoutJit()
{
    if (!qEnvironmentVariableIsSet("QT_ENABLE_REGEXP_JIT"))
        qputenv("QT_ENABLE_REGEXP_JIT", QByteArrayLiteral("0"));
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(matchWithoutJit)
