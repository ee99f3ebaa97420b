#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/smart_ptr/owner_less.hpp>
#include <memory>
#include <set>

namespace boost {
class recursive_mutex;
}

namespace oadi {

class Coder;

// The coders of one door, ordered by the identity of their shared ownership
// (not by insertion), and the lookup of the coder of an id. The lock guards
// the set; it is not held while a coder decodes.
class Dispatcher {
public:
    Dispatcher();
    ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    // False when the coder is in the set already.
    bool addCoder(const boost::shared_ptr<Coder>& coder, int);
    // False when the coder is not in the set.
    bool removeCoder(const boost::shared_ptr<Coder>& coder, int);
    // Detaches every coder and empties the set.
    void removeAllCoders();
    // The first coder in set order that handles msgId, or empty.
    boost::shared_ptr<Coder> getCoder(int msgId, unsigned int sockId);

    // Connections opening and closing; nothing is recorded.
    void addClient(unsigned int sockId);
    bool removeClient(unsigned int sockId);

private:
    std::set<boost::shared_ptr<Coder>, boost::owner_less<boost::shared_ptr<Coder>>> _coders;
    std::unique_ptr<boost::recursive_mutex> _lock;
};

}  // namespace oadi
