/*
 * Checks which names count as secret, how a single value is masked, and how MaskSecretsInXml
 * applies both to whole documents. The XML tests look for three things: the secret is gone, the
 * text around it survives, and input that cannot be parsed yields no output at all.
 */
#include <gtest/gtest.h>

#include "platform/log/OxSecretMask.h"

namespace {

// Occurs in none of the texts expected to survive, so finding it in an output means that a secret
// value got through.
const char kSentinel[] = "S3ntinel-Secret-7781";

TEST(SecretMaskTest, SecretNames) {
  struct Case {
    const char* name;
    bool secret;
  };
  // Letter case does not matter and a prefix is allowed, as in clientPassword. Containing a secret
  // word is not enough: authCode counts, authCodeHint does not.
  const Case cases[] = {
      {"password", true},
      {"clientPassword", true},
      {"UserPassword", true},
      {"PASSWORD", true},
      {"sqlPwd", true},
      {"pwd", true},
      {"passwd", true},
      {"authCode", true},
      {"AUTHCODE", true},
      {"userName", false},
      {"authCodeHint", false},
      {"clientName", false},
      {"", false},
      // Further secret-bearing names, and names that only look close.
      {"secret", true},
      {"clientSecret", true},
      {"PassPhrase", true},
      {"token", true},
      {"accessToken", true},
      {"credential", true},
      {"CloudCredentials", true},
      {"passport", false},
      {"description", false},
      // A key is a secret as a whole name only.
      {"key", true},
      {"Key", true},
      {"monkey", false},
      {"keyboard", false},
  };
  for (const Case& c : cases) EXPECT_EQ(oxlog::IsSecretName(c.name), c.secret) << c.name;
}

// Twenty characters and one character give the same eight stars, so the length does not leak. An
// empty value stays empty, which lets a log reader tell an unset secret from a set one.
TEST(SecretMaskTest, MaskSecretHidesValueAndLength) {
  EXPECT_EQ(oxlog::MaskSecret(kSentinel), "********");
  EXPECT_EQ(oxlog::MaskSecret("x"), "********");
  EXPECT_EQ(oxlog::MaskSecret(""), "");
}

TEST(SecretMaskTest, EveryLayoutOfASecretIsMasked) {
  const std::string s = kSentinel;
  struct Case {
    std::string xml;
    std::string kept;  // a text that must survive
  };
  // Secrets stand in attributes, element text, CDATA, nested elements and name/value pairs. The
  // userName entry holds no sentinel: its key attribute is masked because of the attribute's own
  // name, while value="bob" stays, since userName names no secret.
  const Case cases[] = {
      {"<Client clientName=\"c1\" clientPassword=\"" + s + "\"/>", "clientName=\"c1\""},
      {"<UserPassword><password>" + s + "</password></UserPassword>", "<UserPassword>"},
      {"<a><b sqlPwd=\"" + s + "\" authCode=\"" + s + "\" host=\"h\"/></a>", "host=\"h\""},
      {"<a><authCode><![CDATA[" + s + "]]></authCode></a>", "<a>"},
      {"<m><password><inner x=\"" + s + "\">" + s + "</inner></password></m>", "<m>"},
      {"<m><f name=\"password\" value=\"" + s + "\"/><f name=\"user\" value=\"u\"/></m>",
       "value=\"u\""},
      // A key attribute may hold a key: its text is masked too.
      {"<m><f key=\"clientPassword\">" + s + "</f></m>", "<f key=\"********\">"},
      {"<?xml version=\"1.0\"?><m password=\"" + s + "\">text</m>", "text"},
      {"<m><a clientSecret=\"" + s + "\" passphrase=\"" + s + "\" host=\"h\"/></m>", "host=\"h\""},
      {"<m><accessToken>" + s + "</accessToken><f name=\"credential\" value=\"" + s +
           "\"/><user>u</user></m>",
       "<user>u</user>"},
      {"<m><f name=\"Token\">" + s + "</f><f name=\"secret\" value=\"" + s + "\"/></m>",
       "name=\"Token\""},
      // A name/value pair written with the attributes n and v.
      {"<m><f n=\"password\" v=\"" + s + "\"/><f n=\"user\" v=\"u\"/></m>", "v=\"u\""},
      {"<m><f n=\"Pwd\">" + s + "</f></m>", "n=\"Pwd\""},
      // A key given as an attribute of its own.
      {"<m><license key=\"" + s + "\"/><user>u</user></m>", "<user>u</user>"},
      {"<m><entry key=\"userName\" value=\"bob\"/></m>", "value=\"bob\""},
      {"<m><f name=\"password\" key=\"" + s + "\" value=\"" + s + "\"/></m>", "name=\"password\""},
      {"<m><key>" + s + "</key><user>u</user></m>", "<user>u</user>"},
  };
  for (const Case& c : cases) {
    std::string masked;
    // A refused document leaves masked empty, which would pass the first search below, so the test
    // must stop here.
    ASSERT_TRUE(oxlog::MaskSecretsInXml(c.xml, masked)) << c.xml;
    EXPECT_EQ(masked.find(s), std::string::npos) << masked;
    EXPECT_NE(masked.find("********"), std::string::npos) << masked;
    EXPECT_NE(masked.find(c.kept), std::string::npos) << masked;
  }
}

// Siblings after a masked element, nesting and the way back up are all
// visited: the whole document comes out exactly so.
TEST(SecretMaskTest, MaskedDocumentIsExact) {
  // The element named TOKEN loses its whole content, the child b included, and gets one mask in
  // its place. The empty secret attribute stays empty, and &amp; must come out still escaped.
  const std::string xml =
      "<m a=\"1\"><x><y password=\"p1\" host=\"h\"/><z><authCode>c</authCode><w Pwd=\"q\"/>"
      "</z></x><f name=\"TOKEN\">t<b>u</b></f><f name=\"user\">u</f><e secret=\"\"/>"
      "<after v=\"2\">text &amp; more</after></m>";
  std::string masked;
  ASSERT_TRUE(oxlog::MaskSecretsInXml(xml, masked));
  EXPECT_EQ(
      "<m a=\"1\"><x><y password=\"********\" host=\"h\"/><z><authCode>********</authCode>"
      "<w Pwd=\"********\"/></z></x><f name=\"TOKEN\">********</f><f name=\"user\">u</f>"
      "<e secret=\"\"/><after v=\"2\">text &amp; more</after></m>",
      masked);
}

TEST(SecretMaskTest, TextThatIsNotXmlIsRefused) {
  for (const std::string& bad : {std::string("<a password=\"") + kSentinel + "\"", std::string(""),
                                 std::string("plain ") + kSentinel}) {
    // Filled beforehand to show that a refusal clears the output. A caller that logs masked
    // without looking at the result then writes neither old text nor the unparsed input with its
    // secret.
    std::string masked = "left over";
    EXPECT_FALSE(oxlog::MaskSecretsInXml(bad, masked)) << bad;
    EXPECT_TRUE(masked.empty());
  }
}

// With nothing to mask, the output equals the input byte for byte: no XML declaration, indentation
// or final line break is added.
TEST(SecretMaskTest, NonSecretMessageIsUnchanged) {
  const std::string xml =
      "<ClientSetup operationType=\"36\"><Focus>Instance001</Focus></ClientSetup>";
  std::string masked;
  ASSERT_TRUE(oxlog::MaskSecretsInXml(xml, masked));
  EXPECT_EQ(masked, xml);
}

}  // namespace
