#pragma once

// Runs an export's body so that no exception crosses the library boundary:
// anything thrown inside answers -1.
template <typename Body>
int Guarded(Body&& body) {
  try {
    return body();
  } catch (...) {
    return -1;
  }
}
