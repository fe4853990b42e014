/*
 * Runs the test client program as a child process and talks to it line by line: the constructor
 * starts it and parses its first line of window ids, each command writes one line to its standard
 * input, and readLine collects the answers. Lines starting with "delete " can come at any time, so
 * readLine sets them aside in deletes_ instead of returning them, and deleteRequests adds whatever
 * is already buffered. The destructor first closes the client's standard input, which the client
 * takes as end of input and exits on, and kills it only when that takes more than 2 s.
 */
#include "tests/platform/x11/TestClient.h"

#include "tests/platform/x11/EventLoopWait.h"

namespace keldrin::test {

namespace {

// Bounds each single wait on the client: starting, every wait inside readLine, and each write.
constexpr int kTimeoutMs = 10000;

}  // namespace

TestClient::TestClient(const std::string& display, const QStringList& arguments, const QString& program)
    : process_(std::make_unique<QProcess>())
{
    // The client's standard error joins the test's own, while its standard output stays readable
    // through process_ for the protocol lines.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(program.isEmpty() ? QStringLiteral(KELDRIN_X11_TEST_CLIENT) : program,
                    QStringList{QStringLiteral("--display"), QString::fromStdString(display)} + arguments);
    if (!process_->waitForStarted(kTimeoutMs))
        return;
    const QString line = readLine(kTimeoutMs);
    // Any other first line, or none within the timeout, leaves windows_ empty and
    // startedWithoutWindows_ false, so started() reports false.
    if (!line.startsWith(QLatin1String("windows")))
        return;
    // "windows 12 34" gives the ids {12, 34}; a bare "windows" gives none and marks a start with
    // zero windows, which started() still counts as started.
    const QStringList ids = line.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(1);
    for (const QString& id : ids)
        windows_.push_back(id.toUInt());
    startedWithoutWindows_ = ids.isEmpty();
}

TestClient::~TestClient()
{
    if (process_->state() == QProcess::NotRunning)
        return;
    process_->closeWriteChannel();
    if (!process_->waitForFinished(2000)) {
        process_->kill();
        process_->waitForFinished(2000);
    }
}

QString TestClient::readLine(int timeoutMs)
{
    for (;;) {
        if (process_->canReadLine()) {
            const QString line = QString::fromLocal8Bit(process_->readLine()).trimmed();
            if (!line.startsWith(QLatin1String("delete ")))
                return line;
            deletes_.append(line);
            continue;
        }
        // The timeout starts over for each chunk of data, so a stream of delete lines can keep
        // this reading longer than timeoutMs in total.
        if (!process_->waitForReadyRead(timeoutMs))
            return {};
    }
}

bool TestClient::command(const char* command)
{
    process_->write(QByteArray(command) + '\n');
    // A line other than "ok", or no line in time, gives false.
    return readLine(kTimeoutMs) == QLatin1String("ok");
}

void TestClient::send(const char* command)
{
    process_->write(QByteArray(command) + '\n');
    // Waits only until the bytes are in the pipe; the "ok" the client later prints is not read
    // here and stays buffered.
    process_->waitForBytesWritten(kTimeoutMs);
}

QString TestClient::answer(const char* command)
{
    process_->write(QByteArray(command) + '\n');
    const QString line = readLine(kTimeoutMs);
    // Both lines are read before deciding, so the answer line is dropped when the second line is
    // not "ok".
    return readLine(kTimeoutMs) == QLatin1String("ok") ? line : QString();
}

bool TestClient::waitForEnd(int timeoutMs)
{
    // Runs the event loop meanwhile, so process_ can notice the end and other objects of the test
    // keep getting their events.
    return waitUntil([this] { return process_->state() == QProcess::NotRunning; }, timeoutMs);
}

QStringList TestClient::deleteRequests()
{
    // Reads only lines already buffered and never waits; lines other than delete lines met here
    // are discarded.
    while (process_->canReadLine()) {
        const QString line = QString::fromLocal8Bit(process_->readLine()).trimmed();
        if (line.startsWith(QLatin1String("delete ")))
            deletes_.append(line);
    }
    return deletes_;
}

}  // namespace keldrin::test
