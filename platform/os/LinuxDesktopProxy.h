#pragma once

#include "platform/os/DesktopProxy.h"

#include <QString>

#include <memory>

namespace keldrin {

// The account's proxy setting in the three places Linux desktops read it:
// - GSettings (through GIO) `org.gnome.system.proxy`: mode 'manual', the http
//   and https host and port, ignore-hosts, use-same-proxy false (true means "the
//   HTTP proxy for all protocols": HTTPS would go to the HTTP port), and no
//   SOCKS host (a browser would send what has no proxy of its own there). GNOME, Cinnamon, MATE, Xfce, and Chromium and Firefox set to
//   the system's proxy settings follow it. A missing schema or key is an error
//   of this place, reported at every apply.
// - KDE, only in a KDE session: the [Proxy Settings] group of
//   `<config>/kioslaverc` (ProxyType=1, httpProxy, httpsProxy, NoProxyFor,
//   ReversedException=false). Other groups, keys and comments of the file are
//   kept byte for byte; our keys are set where they stand, or added at the end of
//   the group.
// - `<config>/environment.d/99-keldrin-proxy.conf`: http_proxy, https_proxy,
//   no_proxy and their upper-case forms, for programs the account's service
//   manager starts later.
// Each file is read at every apply and replaced atomically only when its text
// differs; a GSettings key is written only when its value differs.
//
// Before the first apply changes anything, what the places held is saved in
// `<config>/keldrin/desktop-proxy-before.json` (kept across runs: an enforcer
// that is killed leaves the setting, and the saved one, as they are); restore()
// puts it back and removes the file.
//
// GSettings goes through the default backend GIO picks (dconf on a desktop;
// tests set GSETTINGS_BACKEND=memory before GIO is first used). dconf writes are
// asynchronous and settle on the GLib main context of the calling thread, which
// Qt's event loop on Linux iterates. Not thread-safe: one thread uses an object.
class LinuxDesktopProxy final : public DesktopProxy {
public:
    struct Places {
        QString configFolder;  // the account's XDG config folder
        bool kdeSession = false;
    };

    explicit LinuxDesktopProxy(Places places);
    ~LinuxDesktopProxy() override;

    DesktopProxyResult apply(const DesktopProxyTarget& target) override;
    DesktopProxyResult restore() override;

    // The places of the account running this process: $XDG_CONFIG_HOME when it is
    // an absolute path, else .config in the home folder of the account's passwd
    // entry; a KDE session when XDG_CURRENT_DESKTOP names KDE.
    static Places ofThisAccount();
    // Waits until the GSettings writes made so far have reached their backend
    // (for a program that ends right after a restore; the enforcer never waits).
    static void waitForWrites();
    // Whether an XDG_CURRENT_DESKTOP value (a colon-separated list) names KDE.
    static bool isKdeDesktop(const QString& xdgCurrentDesktop);

    QString kdeSettingsFile() const;
    QString environmentFile() const;
    QString savedSettingFile() const;

private:
    class GSettingsPlace;

    void applyToGSettings(const DesktopProxyTarget& target, DesktopProxyResult& result);
    // Saves what the places hold unless a saved setting exists.
    void saveSettingBefore(DesktopProxyResult& result);

    Places places_;
    std::unique_ptr<GSettingsPlace> gsettings_;  // made at the first apply
};

}  // namespace keldrin
