// Loading (unserialize + delete) and serialising install requests next to a
// bare pugixml load and save of the same bytes, from 4 KB to 300 KB. A load
// is also held against a Xerces-C DOM parse of the same bytes (the parser
// comparable stacks load their messages with): its goal is at most 0.25x
// that.
//
// Two steps of a load are measured on their own, against the load's floor:
// the document's checks (UTF-8, well-formedness and the outline) and the
// message objects (made and deleted, with no XML read at all).
#include <benchmark/benchmark.h>

#include <pugixml.hpp>
#include <string>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "bench/BenchInstance.h"
#include "message/messages/InstallMessages.h"

namespace {

// A ClientSetup of `compositions` client compositions (12 make about 4 KB).
std::string Document(int compositions) {
  std::string xml =
      "<OXInstallManager_ClientSetup RemoteClient=\"1\" requestType=\"2\" LocaleID=\"0\" "
      "JobID=\"123456\" operationType=\"36\" Focus=\"Install\" "
      "VelmorHostName=\"velmor.example.net\" requestFlags=\"4\" XMLRequestID=\"77\">";
  for (int i = 0; i < compositions; ++i) {
    const std::string n = std::to_string(i);
    xml += "<clientComposition clientOperationType=\"1\">";
    xml += "<clientInfo><client oxdPort=\"84" + n + "\">";
    xml += "<clientEntity clientId=\"" + n + "\" clientName=\"host" + n + "\" hostName=\"h" + n +
           ".example.net\"/>";
    xml += "<IPList val=\"10.0.0." + n + "\"/><IPList val=\"fe80::" + n + "\"/>";
    xml += "</client></clientInfo>";
    xml += "<components>";
    xml += "<packageInfo packageIdentifier=\"1\" osType=\"Linux\"/>";
    xml += "<packageInfo packageIdentifier=\"5" + n + "\"/>";
    xml += "</components></clientComposition>";
  }
  xml += "<SimError ErrorCode=\"0\" ErrorString=\"\" errorLevel=\"0\"/>";
  xml += "</OXInstallManager_ClientSetup>";
  return xml;
}

int Compositions(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

void MessageLoad(benchmark::State& state) {
  const std::string xml = Document(Compositions(state));
  for (auto _ : state) {
    auto* setup = new OXInstallManager::ClientSetup();
    benchmark::DoNotOptimize(setup->unserialize(xml.data(), xml.size()));
    delete static_cast<CNMessageBase*>(setup);
  }
  state.counters["bytes"] = static_cast<double>(xml.size());
}

void MessageLoad_Floor(benchmark::State& state) {
  const std::string xml = Document(Compositions(state));
  for (auto _ : state) {
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer(xml.data(), xml.size()));
  }
  state.counters["bytes"] = static_cast<double>(xml.size());
}

// A DOM parse of the same bytes by Xerces-C, without validation or
// namespaces, the document freed after each parse; one parser for all.
void MessageLoad_FloorXerces(benchmark::State& state) {
  namespace xc = XERCES_CPP_NAMESPACE;
  const std::string xml = Document(Compositions(state));
  xc::XMLPlatformUtils::Initialize();
  {
    xc::XercesDOMParser parser;
    parser.setValidationScheme(xc::XercesDOMParser::Val_Never);
    parser.setDoNamespaces(false);
    parser.setDoSchema(false);
    parser.setLoadExternalDTD(false);
    for (auto _ : state) {
      xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(),
                                   "message", false);
      parser.parse(source);
      benchmark::DoNotOptimize(parser.getDocument());
      parser.resetDocumentPool();
    }
    if (parser.getErrorCount() != 0) state.SkipWithError("Xerces-C refused the document");
  }
  xc::XMLPlatformUtils::Terminate();
  state.counters["bytes"] = static_cast<double>(xml.size());
}

// The checks alone: the document read into a message of another class is
// refused by its root's name, after every check has run and before any field
// is made.
void MessageLoad_StepCheck(benchmark::State& state) {
  const std::string xml = Document(Compositions(state));
  OXInstallManager::SIMError other;
  for (auto _ : state) {
    benchmark::DoNotOptimize(other.unserialize(xml.data(), xml.size()));
  }
}

// The objects alone: the loaded message copied (every object, field and list
// made as a load makes them) and deleted.
void MessageLoad_StepObjects(benchmark::State& state) {
  const std::string xml = Document(Compositions(state));
  OXInstallManager::ClientSetup loaded;
  if (loaded.unserialize(xml.data(), xml.size()) != 0) {
    state.SkipWithError("the document does not load");
    return;
  }
  for (auto _ : state) {
    auto* copy = new OXInstallManager::ClientSetup(loaded);
    benchmark::DoNotOptimize(copy);
    delete static_cast<CNMessageBase*>(copy);
  }
}

void MessageSerialize(benchmark::State& state) {
  const std::string xml = Document(Compositions(state));
  OXInstallManager::ClientSetup setup;
  setup.unserialize(xml.data(), xml.size());
  for (auto _ : state) {
    std::string out;
    benchmark::DoNotOptimize(setup.serialize(out, false));
  }
}

struct StringWriter : pugi::xml_writer {
  std::string text;
  void write(const void* data, size_t size) override {
    text.append(static_cast<const char*>(data), size);
  }
};

void MessageSerialize_Floor(benchmark::State& state) {
  const std::string xml = Document(Compositions(state));
  pugi::xml_document doc;
  doc.load_buffer(xml.data(), xml.size());
  for (auto _ : state) {
    StringWriter writer;
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration);
    benchmark::DoNotOptimize(writer.text);
  }
}

void LoadSizes(benchmark::internal::Benchmark* b) {
  b->Arg(12);                          // about 4 KB
  if (!oxbench::Brief()) b->Arg(900);  // about 300 KB
}

}  // namespace

BENCHMARK(MessageLoad)->Apply(LoadSizes);
BENCHMARK(MessageLoad_Floor)->Apply(LoadSizes);
BENCHMARK(MessageLoad_FloorXerces)->Apply(LoadSizes);
BENCHMARK(MessageLoad_StepCheck)->Apply(LoadSizes);
BENCHMARK(MessageLoad_StepObjects)->Apply(LoadSizes);
BENCHMARK(MessageSerialize)->Arg(12);
BENCHMARK(MessageSerialize_Floor)->Arg(12);
