// An independent strict XML 1.0 parser for tests: Xerces-C, with no
// validation, no namespaces and nothing loaded from outside.
#pragma once

#include <string>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

namespace oxtest {

// True when xml is well-formed XML 1.0; else false with the parser's reason.
inline bool StrictlyWellFormed(const std::string& xml, std::string* why = nullptr) {
  using namespace xercesc;
  // Xerces must be initialised before any parser is created. The static local does this once per
  // process, even when several threads make the first call.
  static const bool initialised = [] {
    XMLPlatformUtils::Initialize();
    return true;
  }();
  (void)initialised;
  struct Errors : HandlerBase {
    std::string first;
    // Keeps the first problem, as later ones may only follow from it. The transcoded text belongs
    // to the caller and goes back through XMLString::release.
    void Note(const SAXParseException& e) {
      if (!first.empty()) return;
      char* text = XMLString::transcode(e.getMessage());
      first = "line " + std::to_string(e.getLineNumber()) + " column " +
              std::to_string(e.getColumnNumber()) + ": " + text;
      XMLString::release(&text);
    }
    void error(const SAXParseException& e) override { Note(e); }
    // The base class throws here; this override returns, so a malformed document is recognised by
    // the recorded text and not by an exception.
    void fatalError(const SAXParseException& e) override { Note(e); }
  } errors;
  SAXParser parser;
  parser.setValidationScheme(SAXParser::Val_Never);
  parser.setDoNamespaces(false);
  parser.setDoSchema(false);
  parser.setLoadExternalDTD(false);
  parser.setDisableDefaultEntityResolution(true);
  parser.setErrorHandler(&errors);
  MemBufInputSource input(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "message");
  try {
    parser.parse(input);
  } catch (...) {
    // An exception that left no recorded error must still count as failure, because an empty text
    // means well-formed.
    if (errors.first.empty()) errors.first = "the parser gave up";
  }
  if (why != nullptr) *why = errors.first;
  return errors.first.empty();
}

}  // namespace oxtest
