// A stand-alone loopback Velmor for manual runs and scripted tests.
//
//   loopback_velmor [--ipv6] [--idle-seconds N] [--max-connections N]
//                   [--answer-file FILE | --status CODE] [--refuse-attach]
//                   [--port N] [--port-file FILE]
//                   (--trust-anchor FILE --certificate FILE --private-key FILE
//                    | --plain-tcp)
//
// Listens on 127.0.0.1 (or ::1) at port N or a free port, prints "port N" (and writes
// N to the port file), answers every request with the XML of FILE or with a
// failure status CODE, and exits after N idle seconds (default 10) or N
// connections (default 16). It speaks TLS with the certificate and key
// given (scripts/make-test-authority.sh makes them) and requires clients to
// present a certificate from the trust anchor; --plain-tcp runs without TLS.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/LoopbackVelmor.h"
#include "tests/support/TestEnvironment.h"

int main(int argc, char** argv) {
  oxtest::LoopbackVelmor::Options options;
  options.idleSeconds = 10;
  options.maxConnections = 16;
  std::string answerFile, portFile;
  long status = 0;
  bool refuseAttach = false;
  oxtest::PeerSecurity& security = options.security;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--ipv6") {
      options.family = oxtest::LoopbackFamily::IPv6;
    } else if (arg == "--idle-seconds" && hasValue) {
      options.idleSeconds = std::atoi(argv[++i]);
    } else if (arg == "--max-connections" && hasValue) {
      options.maxConnections = std::atoi(argv[++i]);
    } else if (arg == "--answer-file" && hasValue) {
      answerFile = argv[++i];
    } else if (arg == "--status" && hasValue) {
      status = std::strtol(argv[++i], nullptr, 0);
    } else if (arg == "--refuse-attach") {
      refuseAttach = true;
    } else if (arg == "--port" && hasValue) {
      options.port = std::atoi(argv[++i]);
    } else if (arg == "--port-file" && hasValue) {
      portFile = argv[++i];
    } else if (arg == "--trust-anchor" && hasValue) {
      security.anchorFile = argv[++i];
    } else if (arg == "--certificate" && hasValue) {
      security.identity.certificateFile = argv[++i];
    } else if (arg == "--private-key" && hasValue) {
      security.identity.privateKeyFile = argv[++i];
    } else if (arg == "--plain-tcp") {
      security.plainTcp = true;
    } else {
      std::fprintf(stderr,
                   "usage: %s [--ipv6] [--idle-seconds N] [--max-connections N] "
                   "[--answer-file FILE | --status CODE] [--refuse-attach] [--port N] "
                   "[--port-file FILE] "
                   "(--trust-anchor FILE --certificate FILE --private-key FILE | --plain-tcp)\n",
                   argv[0]);
      return 2;
    }
  }
  if (!security.plainTcp &&
      (security.anchorFile.empty() || security.identity.certificateFile.empty() ||
       security.identity.privateKeyFile.empty())) {
    std::fprintf(stderr,
                 "%s: give --trust-anchor, --certificate and --private-key, or --plain-tcp\n",
                 argv[0]);
    return 2;
  }
  if (options.idleSeconds < 1 || options.idleSeconds > 3600) options.idleSeconds = 10;
  if (options.maxConnections < 1 || options.maxConnections > 1000) options.maxConnections = 16;
  if (options.port < 0 || options.port > 65535) options.port = 0;

  oxtest::LoopbackVelmor velmor(options);
  std::string answer = answerFile.empty() ? std::string() : oxtest::ReadFile(answerFile);
  velmor.SetAnswerer([&](const oxtest::VelmorRequest&) {
    if (status != 0 || answer.empty())
      return oxtest::VelmorReply::StatusOf(static_cast<int32_t>(status != 0 ? status : 0x09000029));
    return oxtest::VelmorReply::AnswerWith(answer);
  });
  velmor.SetAttachAccepted(!refuseAttach);
  if (!velmor.Start()) {
    std::fprintf(stderr, "%s: %s\n", argv[0], velmor.StartError().c_str());
    return 1;
  }
  std::printf("port %d\n", velmor.port());
  std::fflush(stdout);
  if (!portFile.empty()) oxtest::WriteFile(portFile, std::to_string(velmor.port()) + "\n");
  velmor.Join();
  return 0;
}
