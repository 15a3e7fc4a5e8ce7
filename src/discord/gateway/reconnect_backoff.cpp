/*
 * Works out the pause before each reconnect: the base runs 1, 2, 4, 8, 16, 32, then 60 s, and a
 * jitter of 0.5 makes the third wait 6 s.
 */
#include "discord/gateway/reconnect_backoff.hpp"

#include <algorithm>
#include <chrono>
#include <random>

namespace qel::discord::gateway {
namespace {

double uniform_jitter() {
  static thread_local std::mt19937 generator{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

}  // namespace

ReconnectBackoff::ReconnectBackoff() : jitter_(uniform_jitter) {}

ReconnectBackoff::Duration ReconnectBackoff::next() {
  // The clamp holds an injected jitter to between one and two times the base.
  const double stretch = 1.0 + std::clamp(jitter_(), 0.0, 1.0);
  const auto wait = std::chrono::duration_cast<Duration>(base_ * stretch);
  base_ = std::min(base_ * 2, kCap);
  return wait;
}

}  // namespace qel::discord::gateway
