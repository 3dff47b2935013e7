/*
 * Runs the analysis of one side from start to end on the calling thread by lending the caller's
 * state to a short-lived session. The tender and bidder calls differ only in the steps they hand
 * to the shared runner.
 */
#include "app/assembly/review_inputs.h"

#include "app/assembly/review_session.h"

namespace ovn::assembly {

namespace fs = std::filesystem;

namespace {

// Runs one side's analysis in a session over `state`, between the side's
// two progress texts.
template <typename Analyse>
void run_review(ReviewState& state, const char* started, const char* done,
                const ProgressFn& progress, Analyse analyse) {
    ReviewSession session;
    // The state is moved into the session for the run and moved back below, before the final
    // progress call, so a callback told of 100 percent finds the finished state.
    session.state() = std::move(state);
    progress(5, started);
    analyse(session);
    state = std::move(session.state());
    progress(100, done);
}

}  // namespace

void review_tender(ReviewState& state, const std::vector<fs::path>& paths,
                   const ProgressFn& progress) {
    run_review(state, TENDER_REVIEW_STARTED, TENDER_REVIEW_DONE, progress, [&](ReviewSession& s) {
        s.add_tender(paths);
        // Start, analyse and apply follow each other in a session nobody else can reach, so the
        // result still carries the current number and is not turned away as outdated.
        s.apply_tender(analyse_tender(s.start_tender_analysis(), progress));
    });
}

void review_bidder(ReviewState& state, const std::vector<fs::path>& paths,
                   const ProgressFn& progress) {
    run_review(state, BIDDER_REVIEW_STARTED, BIDDER_REVIEW_DONE, progress, [&](ReviewSession& s) {
        s.add_bidder(paths);
        s.apply_bidder(analyse_bidder(s.start_bidder_analysis(), progress));
    });
}

}  // namespace ovn::assembly
