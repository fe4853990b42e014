#include "platform/os/LinuxDesktopProxy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

// GIO names a structure member `signals`, which Qt defines as a keyword macro.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace keldrin {

namespace {

constexpr const char* kProxySchema = "org.gnome.system.proxy";
constexpr const char* kHttpSchema = "org.gnome.system.proxy.http";
constexpr const char* kHttpsSchema = "org.gnome.system.proxy.https";
constexpr const char* kSocksSchema = "org.gnome.system.proxy.socks";

const QString kKdeSettingsName = QStringLiteral("kioslaverc");
const QString kSavedSettingName = QStringLiteral("keldrin/desktop-proxy-before.json");
const QString kEnvironmentName = QStringLiteral("environment.d/99-keldrin-proxy.conf");
const QByteArray kKdeGroup = QByteArrayLiteral("Proxy Settings");

QByteArray hostForUrl(const QString& host)
{
    return host.contains(QLatin1Char(':')) ? QByteArrayLiteral("[") + host.toUtf8() + ']' : host.toUtf8();
}

QByteArray proxyUrl(const QString& host, int port)
{
    return QByteArrayLiteral("http://") + hostForUrl(host) + ':' + QByteArray::number(port) + '/';
}

QByteArray environmentText(const DesktopProxyTarget& target)
{
    const QByteArray http = proxyUrl(target.host, target.httpPort);
    const QByteArray https = proxyUrl(target.host, target.httpsPort);
    const QByteArray none = target.noProxyFor.join(QLatin1Char(',')).toUtf8();
    QByteArray text =
        QByteArrayLiteral("# The proxy of the internet filter, kept by kdnwatch while the filter is on.\n");
    for (const char* prefix : {"http_proxy=", "HTTP_PROXY="})
        text += prefix + http + '\n';
    for (const char* prefix : {"https_proxy=", "HTTPS_PROXY="})
        text += prefix + https + '\n';
    for (const char* prefix : {"no_proxy=", "NO_PROXY="})
        text += prefix + none + '\n';
    return text;
}

// --- kioslaverc -------------------------------------------------------------

// One of our keys of [Proxy Settings]: its value, or nothing for a key that is not there.
struct KdeEntry {
    QByteArray key;
    std::optional<QByteArray> value;
};

using KdeEntries = std::vector<KdeEntry>;

KdeEntries kdeEntries(const DesktopProxyTarget& target)
{
    // KDE writes a proxy as "scheme://host port".
    const auto proxy = [&](int port) {
        return QByteArrayLiteral("http://") + hostForUrl(target.host) + ' ' + QByteArray::number(port);
    };
    return {{"ProxyType", "1"},
            {"httpProxy", proxy(target.httpPort)},
            {"httpsProxy", proxy(target.httpsPort)},
            {"socksProxy", ""},  // no SOCKS server to go around the filter
            {"NoProxyFor", target.noProxyFor.join(QLatin1Char(',')).toUtf8()},
            // true would send only the NoProxyFor hosts through the proxy
            {"ReversedException", "false"}};
}

// Whether a group header line ("[Name]", "[Name][$i]") opens our group.
bool opensKdeGroup(const QByteArray& trimmed)
{
    const QByteArray header = '[' + kKdeGroup + ']';
    return trimmed == header || trimmed.startsWith(header + "[$");
}

// The key of an entry line ("key[$e]=value", "key[de] = value"); empty for other lines.
QByteArray entryKey(const QByteArray& trimmed)
{
    if (trimmed.isEmpty() || trimmed.startsWith('#') || trimmed.startsWith('['))
        return {};
    const qsizetype equals = trimmed.indexOf('=');
    if (equals < 0)
        return {};
    QByteArray key = trimmed.left(equals).trimmed();
    if (const qsizetype bracket = key.indexOf('['); bracket >= 0)
        key.truncate(bracket);
    return key.trimmed();
}

QList<QByteArray> linesOf(const QByteArray& text)
{
    QList<QByteArray> lines;
    if (!text.isEmpty())
        lines = text.split('\n');
    if (text.endsWith('\n'))
        lines.removeLast();  // the empty piece after the final line end
    return lines;
}

// The values our keys have in the last [Proxy Settings] group of `text` (the
// first line of each key there), as a reader of the file takes them.
KdeEntries kdeValuesIn(const QByteArray& text, const KdeEntries& keys)
{
    KdeEntries values;
    for (const KdeEntry& key : keys)
        values.push_back({key.key, std::nullopt});
    bool inGroup = false;
    for (const QByteArray& line : linesOf(text)) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            inGroup = opensKdeGroup(trimmed);
            if (inGroup)
                for (KdeEntry& value : values)
                    value.value.reset();  // a later copy of the group is the one read
            continue;
        }
        const QByteArray key = entryKey(trimmed);
        for (KdeEntry& value : values)
            if (inGroup && key == value.key && !value.value)
                value.value = trimmed.mid(trimmed.indexOf('=') + 1).trimmed();
    }
    return values;
}

// `current` with our entries as `entries` say: the first line of each key in
// the last [Proxy Settings] group is rewritten (or removed, for a key without
// value), its other lines in any such group are dropped, missing keys are added
// after the group's last entry; without the group, it is appended (when a key
// has a value). Everything else is kept as it stands.
QByteArray withKdeEntries(const QByteArray& current, const KdeEntries& entries)
{
    QList<QByteArray> lines = linesOf(current);

    // Which header opens each line's group, and where the last of ours starts.
    std::vector<qsizetype> groupOf(lines.size(), -1);
    qsizetype lastGroup = -1;
    for (qsizetype i = 0, group = -1; i < lines.size(); ++i) {
        const QByteArray trimmed = lines[i].trimmed();
        if (trimmed.startsWith('[')) {
            group = i;
            if (opensKdeGroup(trimmed))
                lastGroup = i;
        }
        groupOf[i] = group;
    }

    std::vector<bool> placed(entries.size(), false);
    std::vector<bool> dropped(lines.size(), false);
    qsizetype groupEnd = lastGroup;  // the last non-blank line of our last group
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (groupOf[i] < 0 || !opensKdeGroup(lines[groupOf[i]].trimmed()))
            continue;
        const QByteArray trimmed = lines[i].trimmed();
        if (groupOf[i] == lastGroup && !trimmed.isEmpty())
            groupEnd = i;
        const QByteArray key = entryKey(trimmed);
        for (std::size_t e = 0; e < entries.size(); ++e) {
            if (key != entries[e].key)
                continue;
            if (groupOf[i] == lastGroup && !placed[e] && entries[e].value) {
                lines[i] = entries[e].key + '=' + *entries[e].value;
                placed[e] = true;
            } else {
                dropped[i] = true;
            }
        }
    }

    QByteArray missing;
    for (std::size_t e = 0; e < entries.size(); ++e)
        if (!placed[e] && entries[e].value)
            missing += entries[e].key + '=' + *entries[e].value + '\n';

    QByteArray result;
    result.reserve(current.size() + missing.size() + 32);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!dropped[i])
            result += lines[i] + '\n';
        if (i == groupEnd)
            result += missing;
    }
    if (lastGroup < 0 && !missing.isEmpty()) {
        if (!result.isEmpty() && !result.endsWith("\n\n"))
            result += '\n';
        result += '[' + kKdeGroup + "]\n" + missing;
    }
    return result;
}

// --- files ------------------------------------------------------------------

// Larger than any settings file: such a file is replaced, not read.
constexpr qint64 kLargestSettingsFile = 1 << 20;

// What lies at a settings file's path. The account owns these folders and can
// put anything there: a pipe must not hold the reader, a huge file must not
// fill its memory, and what cannot be read as a settings file is replaced.
struct SettingsFile {
    enum class Kind {
        Missing,
        Text,
        Replaceable,
        Folder
    };
    Kind kind = Kind::Missing;
    QByteArray text;  // for Text
};

SettingsFile inspect(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    SettingsFile file;
    struct stat status {};
    if (::stat(name.constData(), &status) != 0) {  // follows a link: settings kept elsewhere and linked
        if (::lstat(name.constData(), &status) == 0)
            file.kind = SettingsFile::Kind::Replaceable;  // a dangling or looping link
        return file;
    }
    if (S_ISDIR(status.st_mode)) {
        file.kind = SettingsFile::Kind::Folder;
        return file;
    }
    file.kind = SettingsFile::Kind::Replaceable;
    if (!S_ISREG(status.st_mode) || status.st_size > kLargestSettingsFile)
        return file;
    // Non-blocking all the same: the entry may have changed since the stat.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return file;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        file.kind = SettingsFile::Kind::Text;
        char buffer[16384];
        for (ssize_t count; (count = ::read(descriptor, buffer, sizeof buffer)) != 0;) {
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 || file.text.size() + count > kLargestSettingsFile) {
                file.kind = SettingsFile::Kind::Replaceable;
                break;
            }
            file.text.append(buffer, count);
        }
    }
    ::close(descriptor);
    if (file.kind != SettingsFile::Kind::Text)
        file.text.clear();
    return file;
}

// Makes `path` hold wanted(its current text) (an empty text when it holds none):
// replaced atomically when it differs, left alone when equal. Anything but a
// regular file of sensible size at the path is replaced by one.
void keepFile(const QString& path, const std::function<QByteArray(const QByteArray&)>& wanted,
              DesktopProxyResult& result)
{
    const SettingsFile current = inspect(path);
    switch (current.kind) {
    case SettingsFile::Kind::Folder:
        result.errors.append(QStringLiteral("cannot write ") + path + QStringLiteral(": a folder is in its place"));
        return;
    case SettingsFile::Kind::Replaceable:
        // Removed first, so the new file is not written through a link or into a pipe.
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
            const int error = errno;
            result.errors.append(QStringLiteral("cannot replace ") + path + QStringLiteral(": ")
                                 + QString::fromLocal8Bit(std::strerror(error)));
            return;
        }
        break;
    case SettingsFile::Kind::Missing:
    case SettingsFile::Kind::Text:
        break;
    }
    const QByteArray text = wanted(current.text);
    if (current.kind == SettingsFile::Kind::Text && text == current.text)
        return;
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        result.errors.append(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file.errorString());
        return;
    }
    result.changed.append(path);
}

}  // namespace

// --- GSettings ----------------------------------------------------------------

class LinuxDesktopProxy::GSettingsPlace {
public:
    GSettingsPlace()
    {
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();  // not owned; null without schemas
        if (!source) {
            error_ = QStringLiteral("GSettings: no schemas are installed");
            return;
        }
        proxy_ = open(source, kProxySchema, {"mode", "ignore-hosts", "use-same-proxy"});
        http_ = open(source, kHttpSchema, {"host", "port"});
        https_ = open(source, kHttpsSchema, {"host", "port"});
        socks_ = open(source, kSocksSchema, {"host", "port"});
    }
    ~GSettingsPlace()
    {
        for (GSettings* settings : {proxy_, http_, https_, socks_})
            if (settings)
                g_object_unref(settings);
    }
    GSettingsPlace(const GSettingsPlace&) = delete;
    GSettingsPlace& operator=(const GSettingsPlace&) = delete;

    // Why the setting cannot be kept; empty when it can.
    const QString& error() const { return error_; }

    // Every key we write, as "schema/key": its value as the account set it (GVariant
    // text), or null where it has the schema's default.
    QJsonObject snapshot() const
    {
        QJsonObject saved;
        forEachKey([&](GSettings* settings, const char* key, const QString& name) {
            GVariant* value = g_settings_get_user_value(settings, key);
            if (!value) {
                saved.insert(name, QJsonValue::Null);
                return;
            }
            gchar* text = g_variant_print(value, TRUE);
            saved.insert(name, QString::fromUtf8(text));
            g_free(text);
            g_variant_unref(value);
        });
        return saved;
    }

    // Sets each key of `saved` back (a null one to its default); a key whose
    // saved text does not parse is reset. True when one was written.
    bool restore(const QJsonObject& saved, QStringList& errors)
    {
        bool changed = false;
        forEachKey([&](GSettings* settings, const char* key, const QString& name) {
            if (!saved.contains(name))
                return;
            const QByteArray text = saved.value(name).toString().toUtf8();
            GVariant* value = saved.value(name).isString()
                ? g_variant_parse(nullptr, text.constData(), nullptr, nullptr, nullptr)
                : nullptr;
            changed = true;
            if (!value) {
                g_settings_reset(settings, key);
                return;
            }
            written(g_settings_set_value(settings, key, value), settings, key, errors);
            g_variant_unref(value);
        });
        return changed;
    }

    // Sets the keys that differ (the mode last, so it never points at an old
    // host); true when one was written.
    bool apply(const DesktopProxyTarget& target, QStringList& errors)
    {
        bool changed = false;
        const QByteArray host = target.host.toUtf8();
        changed |= keepString(http_, "host", host, errors);
        changed |= keepInt(http_, "port", target.httpPort, errors);
        changed |= keepString(https_, "host", host, errors);
        changed |= keepInt(https_, "port", target.httpsPort, errors);
        // A SOCKS server in manual mode takes what the other keys leave to it:
        // none is kept, so nothing goes around the filter that way.
        changed |= keepString(socks_, "host", QByteArray(), errors);
        changed |= keepInt(socks_, "port", 0, errors);
        changed |= keepStrings(proxy_, "ignore-hosts", target.noProxyFor, errors);
        changed |= keepBool(proxy_, "use-same-proxy", false, errors);
        changed |= keepString(proxy_, "mode", QByteArrayLiteral("manual"), errors);
        return changed;
    }

private:
    template <typename Visit>
    void forEachKey(Visit visit) const
    {
        const struct {
            GSettings* settings;
            const char* schema;
            std::initializer_list<const char*> keys;
        } groups[] = {{proxy_, kProxySchema, {"mode", "ignore-hosts", "use-same-proxy"}},
                      {http_, kHttpSchema, {"host", "port"}},
                      {https_, kHttpsSchema, {"host", "port"}},
                      {socks_, kSocksSchema, {"host", "port"}}};
        for (const auto& group : groups)
            for (const char* key : group.keys)
                visit(group.settings, key, QLatin1String(group.schema) + QLatin1Char('/') + QLatin1String(key));
    }

    GSettings* open(GSettingsSchemaSource* source, const char* id, std::initializer_list<const char*> keys)
    {
        GSettingsSchema* schema = g_settings_schema_source_lookup(source, id, TRUE);
        if (!schema) {
            error_ = QStringLiteral("GSettings: the schema %1 is not installed").arg(QLatin1String(id));
            return nullptr;
        }
        for (const char* key : keys) {
            if (!g_settings_schema_has_key(schema, key)) {
                error_ =
                    QStringLiteral("GSettings: the schema %1 has no key %2").arg(QLatin1String(id), QLatin1String(key));
                g_settings_schema_unref(schema);
                return nullptr;
            }
        }
        GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
        g_settings_schema_unref(schema);
        return settings;
    }

    // `ok`, the answer of a write; a refused write (a locked key) becomes an error.
    static bool written(gboolean ok, GSettings* settings, const char* key, QStringList& errors)
    {
        if (!ok) {
            gchar* schema = nullptr;
            g_object_get(settings, "schema-id", &schema, nullptr);
            errors.append(
                QStringLiteral("GSettings: %1 %2 is not writable").arg(QString::fromUtf8(schema), QLatin1String(key)));
            g_free(schema);
        }
        return ok;
    }

    static bool keepString(GSettings* settings, const char* key, const QByteArray& wanted, QStringList& errors)
    {
        gchar* value = g_settings_get_string(settings, key);
        const bool same = wanted == value;
        g_free(value);
        return !same && written(g_settings_set_string(settings, key, wanted.constData()), settings, key, errors);
    }

    static bool keepInt(GSettings* settings, const char* key, int wanted, QStringList& errors)
    {
        return g_settings_get_int(settings, key) != wanted
            && written(g_settings_set_int(settings, key, wanted), settings, key, errors);
    }

    static bool keepBool(GSettings* settings, const char* key, bool wanted, QStringList& errors)
    {
        return static_cast<bool>(g_settings_get_boolean(settings, key)) != wanted
            && written(g_settings_set_boolean(settings, key, wanted), settings, key, errors);
    }

    static bool keepStrings(GSettings* settings, const char* key, const QStringList& wanted, QStringList& errors)
    {
        gchar** values = g_settings_get_strv(settings, key);
        bool same = g_strv_length(values) == static_cast<guint>(wanted.size());
        for (qsizetype i = 0; same && i < wanted.size(); ++i)
            same = wanted[i].toUtf8() == values[i];
        g_strfreev(values);
        if (same)
            return false;
        std::vector<QByteArray> utf8;
        std::vector<const gchar*> pointers;
        for (const QString& item : wanted)
            utf8.push_back(item.toUtf8());
        for (const QByteArray& item : utf8)
            pointers.push_back(item.constData());
        pointers.push_back(nullptr);
        return written(g_settings_set_strv(settings, key, pointers.data()), settings, key, errors);
    }

    GSettings* proxy_ = nullptr;
    GSettings* http_ = nullptr;
    GSettings* https_ = nullptr;
    GSettings* socks_ = nullptr;
    QString error_;
};

// --- LinuxDesktopProxy ----------------------------------------------------------

LinuxDesktopProxy::LinuxDesktopProxy(Places places) : places_(std::move(places)) {}

LinuxDesktopProxy::~LinuxDesktopProxy() = default;

LinuxDesktopProxy::Places LinuxDesktopProxy::ofThisAccount()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(config)) {
        const struct passwd* entry = ::getpwuid(::getuid());
        config = QString::fromLocal8Bit(entry ? entry->pw_dir : "") + QStringLiteral("/.config");
    }
    return Places{config, isKdeDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP"))};
}

void LinuxDesktopProxy::waitForWrites()
{
    g_settings_sync();
}

bool LinuxDesktopProxy::isKdeDesktop(const QString& xdgCurrentDesktop)
{
    const QStringList names = xdgCurrentDesktop.split(QLatin1Char(':'));
    return names.contains(QStringLiteral("KDE"), Qt::CaseInsensitive);
}

QString LinuxDesktopProxy::kdeSettingsFile() const
{
    return places_.configFolder + QLatin1Char('/') + kKdeSettingsName;
}

QString LinuxDesktopProxy::environmentFile() const
{
    return places_.configFolder + QLatin1Char('/') + kEnvironmentName;
}

QString LinuxDesktopProxy::savedSettingFile() const
{
    return places_.configFolder + QLatin1Char('/') + kSavedSettingName;
}

void LinuxDesktopProxy::saveSettingBefore(DesktopProxyResult& result)
{
    if (QFileInfo::exists(savedSettingFile()))
        return;  // kept since the first change, also by an earlier run
    QJsonObject saved;
    if (gsettings_->error().isEmpty())
        saved.insert(QStringLiteral("gsettings"), gsettings_->snapshot());
    if (places_.kdeSession) {
        const SettingsFile file = inspect(kdeSettingsFile());
        QJsonObject kde;
        for (const KdeEntry& entry : kdeValuesIn(file.text, kdeEntries(DesktopProxyTarget())))
            kde.insert(QString::fromUtf8(entry.key),
                       entry.value ? QJsonValue(QString::fromUtf8(*entry.value)) : QJsonValue(QJsonValue::Null));
        saved.insert(QStringLiteral("kioslaverc"), kde);
    }
    const SettingsFile environment = inspect(environmentFile());
    saved.insert(QStringLiteral("environment"),
                 environment.kind == SettingsFile::Kind::Text ? QJsonValue(QString::fromUtf8(environment.text))
                                                              : QJsonValue(QJsonValue::Null));
    QDir().mkpath(QFileInfo(savedSettingFile()).path());
    QSaveFile file(savedSettingFile());
    const QByteArray text = QJsonDocument(saved).toJson();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        result.errors.append(QStringLiteral("cannot keep the setting before the filter's in ") + savedSettingFile()
                             + QStringLiteral(": ") + file.errorString());
}

DesktopProxyResult LinuxDesktopProxy::restore()
{
    DesktopProxyResult result;
    QFile file(savedSettingFile());
    if (!file.exists())
        return result;
    const QJsonObject saved =
        file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    file.close();
    if (saved.contains(QStringLiteral("gsettings"))) {
        if (!gsettings_)
            gsettings_ = std::make_unique<GSettingsPlace>();
        if (!gsettings_->error().isEmpty())
            result.errors.append(gsettings_->error());
        else if (gsettings_->restore(saved.value(QStringLiteral("gsettings")).toObject(), result.errors))
            result.changed.append(QStringLiteral("GSettings ") + QLatin1String(kProxySchema));
    }
    if (saved.contains(QStringLiteral("kioslaverc"))) {
        const QJsonObject kde = saved.value(QStringLiteral("kioslaverc")).toObject();
        KdeEntries entries;
        for (const KdeEntry& entry : kdeEntries(DesktopProxyTarget())) {
            const QJsonValue value = kde.value(QString::fromUtf8(entry.key));
            entries.push_back({entry.key, value.isString() ? std::optional(value.toString().toUtf8()) : std::nullopt});
        }
        keepFile(
            kdeSettingsFile(), [&](const QByteArray& current) { return withKdeEntries(current, entries); }, result);
    }
    if (saved.contains(QStringLiteral("environment"))) {
        const QJsonValue environment = saved.value(QStringLiteral("environment"));
        if (environment.isString()) {
            const QByteArray text = environment.toString().toUtf8();
            keepFile(
                environmentFile(), [&](const QByteArray&) { return text; }, result);
        } else if (QFile::remove(environmentFile())) {
            result.changed.append(environmentFile());
        }
    }
    // Put back once: the next change saves the setting of that moment.
    QFile::remove(savedSettingFile());
    return result;
}

DesktopProxyResult LinuxDesktopProxy::apply(const DesktopProxyTarget& target)
{
    DesktopProxyResult result;
    if (!gsettings_)
        gsettings_ = std::make_unique<GSettingsPlace>();
    saveSettingBefore(result);
    applyToGSettings(target, result);
    if (places_.kdeSession)
        keepFile(
            kdeSettingsFile(), [&](const QByteArray& current) { return withKdeEntries(current, kdeEntries(target)); },
            result);
    const QByteArray environment = environmentText(target);
    keepFile(
        environmentFile(), [&](const QByteArray&) { return environment; }, result);
    return result;
}

void LinuxDesktopProxy::applyToGSettings(const DesktopProxyTarget& target, DesktopProxyResult& result)
{
    if (!gsettings_->error().isEmpty()) {
        result.errors.append(gsettings_->error());
        return;
    }
    if (gsettings_->apply(target, result.errors))
        result.changed.append(QStringLiteral("GSettings ") + QLatin1String(kProxySchema));
}

}  // namespace keldrin
