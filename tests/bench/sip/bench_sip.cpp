// Parser, writer and digest figures for the SIP message layer.
// BM_ParseInvite parses tests/data/sip/sip-bench/invite.sip from its own copy of the bytes each
// iteration and reads every component of every header and the body; items/s = messages/s.

#include "libs/sip/message/digest_auth.h"
#include "libs/sip/message/sip_message.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

using namespace kivora::sip;
using kivora::Result;

namespace {

// Binary mode hands the parser the bytes as stored, since text mode may translate the CRLF line
// ends on some platforms. Without KIVORA_SOURCE_DIR the path starts at the working directory.
std::string loadInvite() {
    const char *root = std::getenv("KIVORA_SOURCE_DIR");
    const std::string path = std::string(root ? root : ".") + "/tests/data/sip/sip-bench/invite.sip";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The local static is filled on the first call and shared afterwards, so the disk is read once,
// outside the timed loops.
const std::string &invite() {
    static const std::string bytes = loadInvite();
    return bytes;
}

// Sums lengths so the compiler cannot drop any of the reads; counts what was read.
struct Reader {
    std::size_t bytes = 0;
    std::size_t items = 0;

    void text(std::string_view s) {
        bytes += s.size();
        ++items;
    }
    // Adding just the lowest bit makes the sum depend on the value without swelling it: 5060 adds
    // 0, 5061 adds 1.
    void number(std::uint64_t n) {
        bytes += n & 1;
        ++items;
    }
    void params(const Parameters &ps) {
        for (const auto &p : ps) {
            text(p.name);
            // A parameter without a value still counts as an item, of length zero: a bare "lr"
            // adds two bytes and two items. The temporary string lives until text() returns, and
            // text() keeps no view of it.
            text(p.value.value_or(std::string()));
        }
    }
    void uri(const Uri &u) {
        text(u.schemeName());
        text(u.user);
        text(u.host);
        number(u.port.value_or(0));
        params(u.params);
        for (const auto &h : u.headers) {
            text(h.name);
            text(h.value);
        }
    }
    // Throwing stops the run when an address is absent, where skipping it would time less work and
    // still report a figure.
    void address(const std::optional<NameAddress> &a) {
        if (!a)
            throw std::runtime_error("address missing");
        text(a->displayName);
        uri(a->uri);
        params(a->params);
    }
};

void readEverything(const SipMessage &m, Reader &r) {
    r.text(m.method());
    r.uri(m.requestUri());
    for (const Via &via : m.vias()) {
        r.text(via.protocolName);
        r.text(via.protocolVersion);
        r.text(via.transport);
        r.text(via.host);
        r.number(via.port.value_or(0));
        r.params(via.params);
    }
    // The value() calls in this function are not preceded by a check, so the invite has to carry
    // Max-Forwards, CSeq, Content-Type, Content-Length and User-Agent.
    r.number(m.maxForwards().value());
    r.address(m.from());
    r.address(m.to());
    r.text(m.callId());
    const auto cseq = m.cseq().value();
    r.number(cseq.number);
    r.text(cseq.method);
    for (const auto &contact : m.contacts())
        r.address(contact);
    const auto type = m.contentType().value();
    r.text(type.value);
    r.params(type.params);
    r.number(parseDeltaSeconds(m.headerValue(HeaderId::ContentLength).value()).value());
    for (const auto &method : m.allow())
        r.text(method);
    for (const auto &option : m.supported())
        r.text(option);
    r.text(m.headerValue(HeaderId::UserAgent).value());
    r.text(m.body());
}

void BM_ParseInvite(benchmark::State &state) {
    const std::string &source = invite();
    // One reader gathers the totals of all iterations, which is why the components counter below
    // divides by their number.
    Reader reader;
    for (auto _ : state) {
        const std::string bytes(source); // its own copy of the bytes, freed after
        const Result<SipMessage> result = SipMessage::parse(bytes);
        if (!result) {
            state.SkipWithError(qPrintable(result.error()));
            // SkipWithError only marks the run as failed; the loop has to be left explicitly, and
            // before the result is dereferenced.
            break;
        }
        readEverything(*result, reader);
    }
    benchmark::DoNotOptimize(reader.bytes);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(std::int64_t(state.iterations() * source.size()));
    // Components per message: 3 iterations of 40 items give 120 / 3 = 40. The max avoids dividing
    // by zero when no iteration ran.
    state.counters["components"] =
        double(reader.items) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_ParseInvite);

void BM_WriteInvite(benchmark::State &state) {
    // Parsing happens before the loop, so only toString() is timed.
    const SipMessage message = SipMessage::parse(invite()).value();
    for (auto _ : state) {
        std::string out = message.toString();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteInvite);

void BM_DigestResponse(benchmark::State &state) {
    DigestAuthenticator auth("alice", "secret-password");
    DigestChallenge challenge;
    challenge.realm = "atlanta.example.com";
    challenge.nonce = "ea9c8e88df84f1cec4341ae6cbe5a359";
    challenge.qop = {"auth"};
    challenge.algorithm = state.range(0) ? DigestAlgorithm::Sha256 : DigestAlgorithm::Md5;
    // The challenge is set once, so the loop times authorize() on one authenticator plus writing
    // its result as text.
    auth.setChallenge(challenge);
    for (auto _ : state) {
        std::string value = auth.authorize("INVITE", "sip:bob@biloxi.example.com", "0a4f113b").toString();
        benchmark::DoNotOptimize(value.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) ? "SHA-256" : "MD5");
}
// Registers two runs: argument 0 selects MD5 and argument 1 SHA-256.
BENCHMARK(BM_DigestResponse)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
