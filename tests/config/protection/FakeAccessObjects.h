#pragma once

#include "config/protection/AccessObjects.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace keldrin::test {

using config::AccessEntry;
using config::AccessKind;
using config::AccountId;
using config::ObjectKind;

// A file system in memory: objects with ordered entries and access lists
// kept as the order of their entries (first first). Every list written is
// recorded with its path and the entry put first, so a test sees the order
// and the marks of the work. An object can be made to fail its read or its
// write.
class FakeAccessObjects final : public config::AccessObjects {
public:
    struct Node {
        ObjectKind kind = ObjectKind::Folder;
        AccountId owner = 0;
        std::vector<AccessEntry> list;
        std::vector<std::string> children;  // names in the folder's order
        bool failRead = false;
        bool failWrite = false;
    };
    struct Write {
        std::string path;
        AccessEntry first;
        bool operator==(const Write&) const = default;
    };

    FakeAccessObjects() { nodes_["/"] = Node{}; }

    // Adds the object at `path` (its folders too, as folders of root).
    Node& add(const std::string& path, ObjectKind kind, AccountId owner = 0)
    {
        const std::size_t slash = path.rfind('/');
        const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
        if (nodes_.find(parent) == nodes_.end())
            add(parent, ObjectKind::Folder);
        nodes_[parent].children.push_back(path.substr(slash + 1));
        Node& node = nodes_[path];
        node.kind = kind;
        node.owner = owner;
        return node;
    }
    Node& node(const std::string& path) { return nodes_.at(path); }
    // Called with the object's path before each list is read (on the walk's thread).
    std::function<void(const std::string&)> beforeRead;
    const std::vector<Write>& writes() const { return writes_; }

    std::unique_ptr<config::AccessObject> open(const QString& path, QString& resolved, QString& error) override
    {
        const std::string key = path.toStdString();
        if (nodes_.find(key) == nodes_.end()) {
            error = QStringLiteral("No such file or directory");
            return nullptr;
        }
        resolved = path;
        return std::make_unique<Object>(*this, key);
    }

private:
    class List final : public config::AccessList {
    public:
        List(FakeAccessObjects& fake, std::string path, std::vector<AccessEntry> entries)
            : fake_(fake), path_(std::move(path)), entries_(std::move(entries))
        {
        }
        void removeEntriesOf(AccountId account) override
        {
            std::erase_if(entries_, [&](const AccessEntry& entry) { return entry.account == account; });
        }
        void insertFirst(const AccessEntry& entry) override { entries_.insert(entries_.begin(), entry); }
        QString writeBack() override
        {
            Node& node = fake_.nodes_.at(path_);
            if (node.failWrite)
                return QStringLiteral("Operation not permitted");
            node.list = entries_;
            fake_.writes_.push_back(Write{path_, entries_.front()});
            return QString();
        }

    private:
        FakeAccessObjects& fake_;
        std::string path_;
        std::vector<AccessEntry> entries_;
    };

    class Object final : public config::AccessObject {
    public:
        Object(FakeAccessObjects& fake, std::string path) : fake_(fake), path_(std::move(path)) {}
        ObjectKind kind() const override { return node().kind; }
        AccountId owner() const override { return node().owner; }
        std::unique_ptr<config::AccessList> readList(QString& error) override
        {
            if (fake_.beforeRead)
                fake_.beforeRead(path_);
            if (node().failRead) {
                error = QStringLiteral("Permission denied");
                return nullptr;
            }
            return std::make_unique<List>(fake_, path_, node().list);
        }
        bool nextChild(std::string& name, QString&) override
        {
            if (next_ >= node().children.size())
                return false;
            name = node().children[next_++];
            return true;
        }
        std::unique_ptr<config::AccessObject> openChild(const std::string& name, QString&) override
        {
            return std::make_unique<Object>(fake_, (path_ == "/" ? "" : path_) + "/" + name);
        }

    private:
        const Node& node() const { return fake_.nodes_.at(path_); }

        FakeAccessObjects& fake_;
        std::string path_;
        std::size_t next_ = 0;
    };

    std::map<std::string, Node> nodes_;
    std::vector<Write> writes_;
};

}  // namespace keldrin::test
