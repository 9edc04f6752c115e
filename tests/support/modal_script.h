#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/vcl/modal_seam.h"

namespace hvtest {

// Scripts the answers to the program's modal questions for the life of the
// object and records what was asked. Each question takes the next queued
// answer; a question with no answer left is a test failure (answered
// Cancel) unless a default answer is set.
class ModalScript {
 public:
  using Handler = std::function<int(const vcl::ModalRequest&)>;

  ModalScript() {
    previous_ = vcl::ModalSeam::SetScript([this](const vcl::ModalRequest& r) { return Ask(r); });
  }
  ~ModalScript() { vcl::ModalSeam::SetScript(previous_); }
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;

  // Queues a plain answer.
  ModalScript& Answer(int result) {
    queue_.push_back([result](const vcl::ModalRequest&) { return result; });
    return *this;
  }
  // Queues a handler that may inspect the request and fill the form in.
  ModalScript& Then(Handler h) {
    queue_.push_back(std::move(h));
    return *this;
  }
  // Answers every question not otherwise answered with `result`.
  ModalScript& AnswerAllWith(int result) {
    default_ = result;
    return *this;
  }

  const std::vector<vcl::ModalRequest>& Asked() const { return asked_; }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& r : asked_) t.push_back(r.text);
    return t;
  }
  std::size_t Pending() const { return queue_.size(); }

 private:
  int Ask(const vcl::ModalRequest& r) {
    asked_.push_back(r);
    if (queue_.empty()) {
      if (default_) return *default_;
      ADD_FAILURE() << "unexpected modal question: [" << r.caption << "] " << r.text << r.name;
      return vcl::mrCancel;
    }
    Handler h = std::move(queue_.front());
    queue_.pop_front();
    return h(r);
  }

  vcl::ModalSeam::Script previous_;
  std::deque<Handler> queue_;
  std::vector<vcl::ModalRequest> asked_;
  std::optional<int> default_;
};

}  // namespace hvtest
