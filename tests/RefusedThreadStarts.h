// While an object of this type lives, the system refuses to start threads:
// the default stack size of new threads is made larger than any address
// space, so std::thread and std::jthread throw std::system_error. Restores
// the previous default on destruction. Threads already running are not
// touched.
#pragma once

#include <pthread.h>

#include <stdexcept>

class RefusedThreadStarts {
public:
  RefusedThreadStarts() {
    if (::pthread_getattr_default_np(&m_previous) != 0) throw std::runtime_error("no default thread attributes");
    pthread_attr_t huge;
    ::pthread_attr_init(&huge);
    ::pthread_attr_setstacksize(&huge, static_cast<size_t>(1) << 46);
    const int r = ::pthread_setattr_default_np(&huge);
    ::pthread_attr_destroy(&huge);
    if (r != 0) throw std::runtime_error("cannot change the default thread attributes");
  }
  ~RefusedThreadStarts() {
    ::pthread_setattr_default_np(&m_previous);
    ::pthread_attr_destroy(&m_previous);
  }
  RefusedThreadStarts(const RefusedThreadStarts&) = delete;
  RefusedThreadStarts& operator=(const RefusedThreadStarts&) = delete;

private:
  pthread_attr_t m_previous;
};
