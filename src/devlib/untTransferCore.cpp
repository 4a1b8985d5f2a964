#include "untTransferCore.h"

#include "untConnection.h"

namespace {

bool isSet(const bool* flag)
{
    return flag && *flag;
}

} // namespace

TTransferCore::TTransferCore(std::unique_ptr<TConnection> connection,
                             PortAfterFailure portAfterFailure)
    : Connection(std::move(connection)), m_portAfterFailure(portAfterFailure)
{
}

TTransferCore::~TTransferCore() = default;

bool TTransferCore::Run(const QStringList& lines, const bool* cancel, const Steps& steps)
{
    if (!Connection->Open())
        return false;
    bool ok = true;
    qsizetype i = 0;
    while (i < lines.size() && ok && !isSet(cancel)) {
        const bool marker = steps.isMarker && steps.isMarker(lines.at(i));
        if (!marker)
            ok = Connection->SendRequest(lines.at(i), cancel);
        if (!ok) {
            if (m_portAfterFailure == PortAfterFailure::Close) {
                if (OnError)
                    OnError(Connection->GetErrorText());
                Connection->Close();
                return false;
            }
            if (OnError) {
                OnError(Connection->GetErrorText());
                return false;
            }
        }
        if (OnProgress)
            OnProgress();
        if (!marker && ok && steps.answered)
            i = steps.answered(int(i));
        else
            ++i;
    }
    Connection->Close();
    return ok && !isSet(cancel);
}
