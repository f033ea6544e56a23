// The guide's spread: every row's sampled flights on the worker pool, their
// percentiles and probabilities, the options of its own, the heading and
// the histogram of one motor.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "guide/guide.h"
#include "platform/threads.h"

// Flies randomly varied copies of each row's nominal flight and boils them down to percentiles and
// probabilities, which the columns, the heading and the histogram then show. flySpread needs rows
// whose nominal flight is already done. It asks each row for a batch, flies a round of batches on
// the pool through flyJob and flySample, sorts the apogees and repeats until no row wants more.
// Workers share one read-only context, and each writes only the outcome slot of its own flight.
// figuresOf then fills row.spread, which the display functions read, so they come after flySpread.
// The options are taken one at a time and checked together afterwards, since some need others.
enum GuideSpreadOptionCode { optionJudge = 0x260, optionScoreGoal, optionMotor };

// The flag pointer is null, so getopt_long returns the code itself, which isGuideSpreadOption
// recognises and takeGuideSpreadOption handles.
const struct option guideSpreadOptions[guideSpreadOptionCount] = {
    {"judge", required_argument, nullptr, optionJudge},
    {"score-goal", required_argument, nullptr, optionScoreGoal},
    {"motor", required_argument, nullptr, optionMotor},
};

namespace {

// The most flights one round hands the pool.
constexpr size_t roundJobLimit = size_t(1) << 22;

// What one sampled flight gives.
struct SampleOutcome {
    double apogee;
    double rodSpeed;       // NaN: never at the rod's top
    double ejectionSpeed;  // |v|, NaN without an ejection
    // Negative when the charge fires before the apogee, positive when after it. An ejection at 7.8
    // s with the apogee at 7.1 s gives 0.7.
    double delayMiss;      // s, ejection - apogee time; NaN when not judged
    double landingSpeed;   // with a way down
    double drift;
    double score;          // with a contest
};

// A row's samples so far and what they are flown from.
struct RowSamples {
    // Points into the caller's vector of rockets, which has to stay in place while samples are
    // flown.
    const GuideRocket* rocket;
    uint64_t stream;
    double delay;         // s, the delay the nominal flight chose; NaN: none
    double mainDiameter;  // mm of an automatic main, NaN otherwise
    // Indexed by flight number. It grows only between rounds, because workers hold references to
    // its elements while the pool runs.
    std::vector<SampleOutcome> outcomes;
    // Rebuilt after each round in which the row flew. Being shorter than outcomes is the sign that
    // the row has new flights not yet counted here.
    std::vector<double> sortedApogees;
};

// Names one flight of one row. The pair is unique within a round and across rounds, which is what
// lets jobs write their results without a lock.
struct SpreadJob {
    size_t row;
    int64_t flight;
};

// The context handed to every worker. Only rows is written through, and there only the outcome
// slot of the job at hand.
struct SpreadFlights {
    const FlightPlan* plan;
    const SpreadSettings* settings;
    std::vector<RowSamples>* rows;
    const std::vector<SpreadJob>* jobs;
};

// Collects speeds from the flight's events. Both start as NaN, so an event that never comes leaves
// NaN behind.
struct SampleWatch {
    double rodSpeed;
    double ejectionSpeed;
};

// Keeps the signed speed as the event reports it. flySample takes the absolute value of the
// ejection speed, as the rocket may be rising or falling then.
void hearSample(void* context, const FlightEvent& event, FlightCourse&) {
    auto& watch = *static_cast<SampleWatch*>(context);
    if (event.kind == rodEndEvent) watch.rodSpeed = event.state->v;
    if (event.kind == ejectionEvent) watch.ejectionSpeed = event.state->v;
}

// A contest alone also needs the way down, since its score uses the landing time. The null test
// comes first because recoveryAsked and flySample dereference the recovery options. figuresOf asks
// the same question, so the descent figures are filled exactly when descents were flown.
bool descentFlown(const FlightPlan& plan) {
    return plan.recovery != nullptr && (recoveryAsked(*plan.recovery) || plan.contest != nullptr);
}

void flySample(const RowSamples& row, const FlightPlan& plan, const SpreadSigmas& sigmas, int64_t flight,
               SampleOutcome& outcome) {
    const GuideRocket& guide = *row.rocket;
    // The draw is asked for by sigmas, stream and flight number alone. Neither the worker nor the
    // round enters into it.
    SampleDraw draw = drawSample(sigmas, row.stream, flight);
    RocketFlights flights;
    prepareFlights(flights, guide.rows, nullptr);
    applyDraw(guide.rows, draw, flights.rocket);
    // Declared outside the if because flights.rocket keeps a pointer to it until the flight is
    // over.
    DayAir air{};
    if (plan.dayAir != nullptr) {
        air = drawnAir(*plan.dayAir, guide.rows.siteAltitude, sigmas, draw);
        flights.rocket.dayAir = &air;
    }
    const double burn = flights.rocket.burnTime;
    // Uses the burn time of this sample, not the nominal one, plus the fixed delay and its drawn
    // shift: a burn of 1.6 s, a delay of 6 s and a shift of 0.2 s put the ejection at 7.8 s. A row
    // without a delay has no ejection time.
    const double ejection = std::isnan(row.delay) ? noValue : (burn + row.delay) + draw.delayShift;
    SampleWatch watch{noValue, noValue};
    // The listener holds the addresses of watch and ejection, so both must outlive the flight.
    // Without a delay the count of times is 0 and the NaN behind the pointer is not offered as a
    // time.
    FlightListener listener{&watch, nullptr, hearSample, plan.rodLength, &ejection, std::isnan(ejection) ? 0 : 1};
    // Everything starts as NaN, so figures this flight does not produce are left out of the
    // percentiles later instead of counting as zeros.
    outcome = SampleOutcome{noValue, noValue, noValue, noValue, noValue, noValue, noValue};
    const RocketParameters& flown = flights.rocket;
    if (descentFlown(plan)) {
        const RecoveryOptions& options = *plan.recovery;
        // With atApogee the recovery gets no ejection time, while the listener and delayMiss still
        // work with the motor's own. The main's diameter is the one from the nominal flight,
        // passed unchanged to every sample of the row.
        Recovery recovery = recoveryFor(options, options.atApogee ? noValue : ejection, row.mainDiameter);
        Descent descent;
        flyRecoveredFlight(flown, flightTables(flown), flights.state, flights.summary, reportStep, recovery,
                           &listener, descent);
        outcome.landingSpeed = descent.landingSpeed;
        // The wind acts over the whole time from apogee to landing, and the sign of its direction
        // is dropped: a wind of 4 m/s with a shift of -1 over 60 s gives 180 m.
        outcome.drift = std::fabs(options.wind + draw.windShift) * (descent.landingTime - descent.apogeeTime);
        if (plan.contest != nullptr)
            outcome.score = contestScore(*plan.contest, descent.apogee, descent.landingTime - descent.liftOffTime);
    } else {
        flyFlight(flown, flightTables(flown), flights.state, flights.summary, reportStep, &listener);
    }
    const FlightSummary& summary = flights.summary;
    outcome.apogee = summary.hmax;
    outcome.rodSpeed = watch.rodSpeed;
    outcome.ejectionSpeed = std::fabs(watch.ejectionSpeed);
    // A flight that never rose has no apogee to compare with, so it stays NaN and counts as
    // neither early nor late.
    if (summary.hmax > 0 && !std::isnan(ejection)) outcome.delayMiss = ejection - summary.tHmax;
}

// The pool passes only an index, which selects the job of this round. The result goes straight
// into the slot flySpread made beforehand, so the order in which jobs finish does not matter.
int flyJob(int index, void* context) {
    auto& flights = *static_cast<SpreadFlights*>(context);
    const SpreadJob& job = (*flights.jobs)[static_cast<size_t>(index)];
    RowSamples& row = (*flights.rows)[job.row];
    flySample(row, *flights.plan, flights.settings->sigmas, job.flight,
              row.outcomes[static_cast<size_t>(job.flight)]);
    return 0;
}

// The sorted values of one figure of the outcomes, NaN left out.
std::vector<double> sortedFigure(const std::vector<SampleOutcome>& outcomes, double SampleOutcome::*field) {
    // The result can be shorter than the outcomes or empty, for instance when no flight had an
    // ejection.
    std::vector<double> values;
    for (const SampleOutcome& outcome : outcomes)
        if (!std::isnan(outcome.*field)) values.push_back(outcome.*field);
    std::sort(values.begin(), values.end());
    return values;
}

// % of the outcomes for which `holds` is true.
template <typename Holds>
double share(const std::vector<SampleOutcome>& outcomes, Holds holds) {
    // Every outcome counts in the denominator, also those where the figure is NaN: 3 hits in 200
    // flights give 1.5 even if 50 of them had no value. An empty sample gives NaN, not 0.
    size_t count = 0;
    for (const SampleOutcome& outcome : outcomes) count += holds(outcome) ? 1 : 0;
    return outcomes.empty() ? noValue : 100.0 * static_cast<double>(count) / static_cast<double>(outcomes.size());
}

// Turns a row's samples into its figures. Figures that do not apply are NaN, which tells them
// apart from a true 0 %.
SpreadFigures figuresOf(const RowSamples& samples, const FlightPlan& plan, const GuideSettings& settings) {
    const std::vector<SampleOutcome>& outcomes = samples.outcomes;
    SpreadFigures figures{};
    figures.runs = static_cast<int32_t>(outcomes.size());
    figures.apogees = samples.sortedApogees;
    figures.apogee5 = sortedPercentile(figures.apogees, 0.05);
    figures.apogee50 = sortedPercentile(figures.apogees, 0.5);
    figures.apogee95 = sortedPercentile(figures.apogees, 0.95);
    std::vector<double> rod;
    // A flight that never reached the rod's top counts as speed 0 instead of being dropped, or the
    // worst flights would improve the percentile. With 10 such flights in 100 the 5th percentile
    // is 0.
    for (const SampleOutcome& outcome : outcomes) rod.push_back(std::isnan(outcome.rodSpeed) ? 0 : outcome.rodSpeed);
    std::sort(rod.begin(), rod.end());
    figures.rodSpeed5 = sortedPercentile(rod, 0.05);
    const double limit = settings.maxAltitude, tolerance = settings.delayTolerance, slowest = settings.minRodSpeed;
    figures.overLimit = std::isnan(limit) ? noValue : share(outcomes, [&](const SampleOutcome& o) { return o.apogee > limit; });
    // Written as a negated >= so that NaN, a rod never left, counts as slow. A plain < would be
    // false for it.
    figures.slow = share(outcomes, [&](const SampleOutcome& o) { return !(o.rodSpeed >= slowest); });
    figures.delayEarly = figures.delayLate = noValue;
    if (!std::isnan(samples.delay)) {
        // Comparisons with NaN are false, so unjudged flights fall in neither share. With a
        // tolerance of 0.5 s a miss of 0.7 is late, -0.7 is early, and exactly 0.5 is neither.
        figures.delayEarly = share(outcomes, [&](const SampleOutcome& o) { return o.delayMiss < -tolerance; });
        figures.delayLate = share(outcomes, [&](const SampleOutcome& o) { return o.delayMiss > tolerance; });
    }
    figures.ejection95 = sortedPercentile(sortedFigure(outcomes, &SampleOutcome::ejectionSpeed), 0.95);
    figures.landing95 = figures.drift95 = figures.score50 = figures.scoreGoal = noValue;
    if (descentFlown(plan)) {
        figures.landing95 = sortedPercentile(sortedFigure(outcomes, &SampleOutcome::landingSpeed), 0.95);
        figures.drift95 = sortedPercentile(sortedFigure(outcomes, &SampleOutcome::drift), 0.95);
    }
    if (plan.contest != nullptr && descentFlown(plan)) {
        figures.score50 = sortedPercentile(sortedFigure(outcomes, &SampleOutcome::score), 0.5);
        const double goal = settings.spread.scoreGoal;
        // A lower score is better here, so reaching the goal means being at or below it.
        if (!std::isnan(goal)) figures.scoreGoal = share(outcomes, [&](const SampleOutcome& o) { return o.score <= goal; });
    }
    return figures;
}

// The row's problems on the percentiles: every check of the nominal row,
// the apogee's on its 95th percentile and the rod speed's on its 5th.
int problemsOnPercentiles(const GuideRow& row, const GuideSettings& settings) {
    // A nominal flight that did not rise keeps its own apogee, so that failure still reaches the
    // checks. The percentiles are read from row.spread, which must be filled before this is
    // called.
    const double apogee = row.flight.apogee > 0 ? row.spread.apogee95 : row.flight.apogee;
    const VerdictLimits limits{settings.minRodSpeed, settings.delayTolerance, settings.maxAltitude,
                               settings.minThrustWeight, settings.level};
    return flightProblems(JudgedFlight{apogee, row.spread.rodSpeed5, row.thrustToWeight, row.totalImpulse,
                                       row.launchMass, row.motor->propellantMass, row.delayError},
                          limits);
}

// Puts a comma wherever the number of digits still to come is a multiple of three: 1234567 becomes
// 1,234,567 and 999 stays as it is. It is meant for counts of zero or more, as a minus sign would
// be taken for a digit.
std::string grouped(long long count) {
    std::string digits = std::to_string(count), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

// The range test relies on the enum's codes being consecutive from optionJudge on.
bool isGuideSpreadOption(int code) { return code >= optionJudge && code < optionJudge + guideSpreadOptionCount; }

bool takeGuideSpreadOption(int code, const char* value, GuideSettings& settings, std::string& error) {
    // Indexed by the distance from optionJudge, so the order must match the enum, and the code
    // must have passed isGuideSpreadOption first.
    static const char* const names[] = {"--judge", "--score-goal", "--motor"};
    const std::string name = names[code - optionJudge], text = value != nullptr ? value : "";
    GuideSpread& spread = settings.spread;
    // No separate flags are kept: an unset goal is NaN and an unset motor name is empty.
    bool given = code == optionJudge     ? spread.judge != judgeNominal
                 : code == optionScoreGoal ? !std::isnan(spread.scoreGoal)
                                           : !spread.motorName.empty();
    if (given) {
        error = name + " is given twice";
        return false;
    }
    // A null value was turned into empty text above and is refused here too. An empty motor name
    // must not get through, since it would mean that no motor was chosen.
    if (text.empty()) {
        error = name + " needs a value";
        return false;
    }
    switch (code) {
        case optionJudge:
            if (text == "p95") spread.judge = judgeP95;
            else if (text != "nominal") {
                error = "--judge: '" + text + "' is not one of nominal, p95";
                return false;
            }
            break;
        case optionScoreGoal: return numberOption(name, text, notNegativeNumber, spread.scoreGoal, error);
        case optionMotor: spread.motorName = text; break;
    }
    return true;
}

// Runs once all options have been taken, because they may come in any order and a single option
// cannot tell whether its partner follows.
bool checkGuideSpread(const GuideSettings& settings, std::string& error) {
    const GuideSpread& spread = settings.spread;
    if (spread.judge == judgeP95 && !spreadAsked(spread.run)) {
        error = "--judge p95 needs --runs";
        return false;
    }
    // The goal is compared with contest scores of sampled flights, which exist only with both a
    // contest altitude and runs.
    if (!std::isnan(spread.scoreGoal) && (!spreadAsked(spread.run) || std::isnan(settings.contestAltitude))) {
        error = "--score-goal needs --runs and --contest-altitude";
        return false;
    }
    return true;
}

// Without a motor name every motor fits.
bool spreadMotorFits(const Motor& motor, const GuideSettings& settings) {
    return settings.spread.motorName.empty() || catalogueMotorMatches(motor, settings.spread.motorName);
}

// rockets and rows run in parallel: rockets[i] is what rows[i] was flown with. The spread figures
// are stored only after the last round, so a false return leaves the rows as they were. A filled
// fallback is a notice and not a failure, since success is decided by whether all flights were
// done.
bool flySpread(const std::vector<GuideRocket>& rockets, const FlightPlan& plan, const GuideSettings& settings,
               int jobs, std::vector<GuideRow>& rows, std::string& fallback, std::string& error) {
    const SpreadSettings& run = settings.spread.run;
    fallback.clear();
    std::vector<RowSamples> samples(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const GuideRocket& rocket = rockets[i];
        const FlightResult& nominal = rows[i].flight;
        RowSamples& row = samples[i];
        row.rocket = &rocket;
        // The stream comes from the seed and the motor's names, not from the row's position, so
        // sorting or filtering rows leaves a motor's samples alone. The line break keeps maker and
        // designation apart, so that AB with C differs from A with BC.
        row.stream = spreadStream(run.seed, rows[i].motor->maker + "\n" + rows[i].motor->designation);
        // The delay the nominal flight chose, as flyRocket chooses it.
        double burn = rocket.rows.timeValues.empty() ? 0 : rocket.rows.timeValues.back();
        // The delay wanted is the time from burnout to apogee: an apogee at 7.2 s after a burn of
        // 1.5 s looks for the delay nearest 5.7 s. It is chosen once, and every sample flies with
        // it, as the choice is made before the flight.
        int nearest = nominal.apogee > 0 ? nearestDelay(rocket.delays, nominal.apogeeTime - burn) : -1;
        row.delay = nearest < 0 ? noValue : rocket.delays[static_cast<size_t>(nearest)];
        row.mainDiameter = nominal.descent.flown ? nominal.descent.mainDiameter : noValue;
    }
    const SpreadSettings* settingsOf = &run;
    for (;;) {
        std::vector<SpreadJob> round;
        for (size_t i = 0; i < samples.size(); ++i) {
            RowSamples& row = samples[i];
            // The row's sorted apogees so far go in, and a batch of 0 means the row is finished.
            size_t batch = static_cast<size_t>(nextSpreadBatch(run, row.sortedApogees));
            // A row that does not fit is passed over and asked again next round. The first batch
            // is taken whatever its size, since otherwise a batch above the limit would leave the
            // round empty and end the loop with flights still wanted.
            if (batch == 0 || (!round.empty() && round.size() + batch > roundJobLimit)) continue;
            // Flight numbers go on from the earlier rounds: after 200 flights a batch of 100 gets
            // numbers 200 to 299, so no draw is repeated.
            int64_t first = static_cast<int64_t>(row.outcomes.size());
            // All slots of the round exist before the pool starts. Growing the vector while
            // workers write would move the elements under them.
            row.outcomes.resize(row.outcomes.size() + batch);
            for (size_t k = 0; k < batch; ++k) round.push_back(SpreadJob{i, first + static_cast<int64_t>(k)});
        }
        if (round.empty()) break;
        SpreadFlights flights{&plan, settingsOf, &samples, &round};
        WorkerPool pool;
        bool done = runPool(pool, static_cast<int>(round.size()), jobs, flyJob, &flights);
        if (pool.startError != 0 && pool.started == 0)
            fallback = std::string("no worker thread could be started (") + std::strerror(pool.startError) + ")";
        if (!done) {
            error = "a sampled flight was left unflown";
            return false;
        }
        for (RowSamples& row : samples) {
            // Equal sizes mean the row took no part in this round, so its order still holds.
            if (row.outcomes.size() == row.sortedApogees.size()) continue;
            row.sortedApogees.clear();
            for (const SampleOutcome& outcome : row.outcomes) row.sortedApogees.push_back(outcome.apogee);
            std::sort(row.sortedApogees.begin(), row.sortedApogees.end());
        }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        // Must come before the verdict, because problemsOnPercentiles reads these figures. Without
        // the p95 judge the nominal problems and verdict stay.
        rows[i].spread = figuresOf(samples[i], plan, settings);
        if (settings.spread.judge == judgeP95) {
            rows[i].problems = problemsOnPercentiles(rows[i], settings);
            rows[i].verdict = worstProblem(rows[i].problems);
        }
    }
    return true;
}

// Decides for one column group whether it is shown. Groups that do not belong to the spread are
// always wanted as far as this function is concerned.
bool spreadColumnWanted(int group, const std::vector<GuideRow>& rows, const GuideSettings& settings) {
    const bool spread = spreadAsked(settings.spread.run);
    const bool contest = !std::isnan(settings.contestAltitude);
    switch (group) {
        case columnSpread: return spread;
        case columnSpreadLimit: return spread && !std::isnan(settings.maxAltitude);
        case columnSpreadDelay:
            // In the table only when a row has a delay judged; the CSV always has it.
            if (!spread) return false;
            // The CSV keeps its columns independent of what the rows turned out to hold. A table
            // without rows also has nothing to rule the column out.
            if (settings.csv || rows.empty()) return true;
            for (const GuideRow& row : rows)
                if (!std::isnan(row.spread.delayEarly)) return true;
            return false;
        case columnSpreadRecovery: return spread && (recoveryAsked(settings.recovery) || contest);
        case columnSpreadContest: return spread && contest;
        case columnSpreadGoal: return spread && contest && !std::isnan(settings.spread.scoreGoal);
        default: return true;
    }
}

std::string spreadHeading(const std::vector<GuideRow>& rows, const GuideSettings& settings) {
    const SpreadSettings& run = settings.spread.run;
    const bool recovery = recoveryAsked(settings.recovery) || !std::isnan(settings.contestAltitude);
    std::string text = "Spread: ";
    if (run.automatic) {
        long long least = 0, most = 0, all = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            long long runs = rows[i].spread.runs;
            // The first row sets both bounds. Starting from 0 would leave the least at 0 for good.
            least = i == 0 ? runs : std::min(least, runs);
            most = i == 0 ? runs : std::max(most, runs);
            all += runs;
        }
        // Rounded to whole flights: rows of 400 and 1001 flights give 700.5, shown as 701. No rows
        // give 0 and avoid a division by zero.
        const std::string mean =
            grouped(rows.empty() ? 0 : std::llround(static_cast<double>(all) / static_cast<double>(rows.size())));
        text += "--runs auto, until the 5th and 95th percentile of the apogee are known to " +
                formatNumber(run.precision) + " % of the median (at most " + grouped(run.maxRuns) + "): " +
                grouped(least) + " to " + grouped(most) + " flights a row, " + mean + " on average, " + grouped(all) +
                " in all";
    } else {
        text += grouped(run.runs) + (run.runs == 1 ? " flight" : " flights") + " a row";
    }
    text += "; seed " + std::to_string(run.seed) + "\nVaried (sigma, normal, cut at 3 sigma): " +
            spreadSigmasText(run.sigmas, true, settings.air.given, recovery);
    if (settings.spread.judge == judgeP95)
        text += "\nVerdicts on the percentiles: apogee's 95th, rod speed's 5th";
    return text;
}

// Returns null when the image cannot be created. The apogees must be sorted, as the first and last
// are taken for the extremes.
RasterImage* drawSpreadHistogram(const GuideRow& row, const GuideSettings& settings) {
    // The plot area.
    const int left = 64, right = 624, top = 56, bottom = 420;
    const std::vector<double>& apogees = row.spread.apogees;
    RasterImage* image = createChartImage(chartWidth, chartHeight);
    if (image == nullptr) return nullptr;
    const SpreadFigures& spread = row.spread;
    double low = apogees.empty() ? 0 : apogees.front(), high = apogees.empty() ? 1 : apogees.back();
    // Equal apogees would give an axis of no width. A lone 300 m is widened by 1 % to 297 to 303,
    // and a lone 50 m by the minimum of 1 m to 49 to 51.
    if (!(high > low)) {
        double pad = std::max(1.0, std::fabs(low) * 0.01);
        low -= pad;
        high += pad;
    }
    // The limit and target join the axis when they lie within the sample's
    // width of it; farther off they are an arrow at the edge.
    const double width = high - low;
    struct Level {
        double value;
        const char* name;
        int16_t colour;
    };
    const Level levels[] = {{settings.maxAltitude, "limit", chartLightRed},
                            {settings.targetApogee, "target", chartLightCyan}};
    // The width stays that of the sample, but the ends move. For a sample from 280 to 320 a limit
    // of 350 joins, and the target is then measured from 350, so 380 joins too.
    for (const Level& level : levels) {
        if (!std::isfinite(level.value)) continue;
        if (level.value < low && level.value >= low - width) low = level.value;
        if (level.value > high && level.value <= high + width) high = level.value;
    }
    double step = niceStep(high - low);
    // Both ends move outward to whole steps: with a step of 20, 287 to 341 becomes 280 to 360.
    double axisLow = std::floor(low / step) * step, axisHigh = std::ceil(high / step) * step;
    if (!(axisHigh > axisLow)) axisHigh = axisLow + step;
    auto xOf = [&](double apogee) { return chartPixel((apogee - axisLow) / (axisHigh - axisLow), left, right); };

    // Bins of whole pixels: 40 across the axis.
    constexpr int bins = 40;
    std::vector<int> counts(bins, 0);
    for (double apogee : apogees) {
        // On an axis from 280 to 360 an apogee of 301 falls in bin 10. One exactly at the top end
        // would give bin 40, which the clamp puts into the last bin.
        int bin = static_cast<int>(std::floor((apogee - axisLow) / (axisHigh - axisLow) * bins));
        counts[static_cast<size_t>(std::clamp(bin, 0, bins - 1))] += 1;
    }
    // At least 1, so an empty sample does not make the count axis zero high and the bar heights a
    // division by zero.
    int tallest = std::max(1, *std::max_element(counts.begin(), counts.end()));
    // The factor leaves a tenth of headroom above the tallest bar: 50 flights with a step of 10
    // give a top of 60.
    double countStep = niceStep(tallest * 1.1);
    double countTop = std::ceil(tallest * 1.1 / countStep) * countStep;
    drawValueAxis(image, left, right, top, bottom, countTop, countStep, chartWhite, chartDarkGrey, drawChartText);
    for (int b = 0; b < bins; ++b) {
        if (counts[static_cast<size_t>(b)] == 0) continue;
        // Each bin is 560 / 40 = 14 pixels wide. Drawing one pixel in from both edges leaves a gap
        // between neighbouring bars.
        int x0 = chartPixel(static_cast<double>(b) / bins, left, right) + 1;
        int x1 = chartPixel(static_cast<double>(b + 1) / bins, left, right) - 1;
        // The range is given from bottom to top because pixel rows count downward.
        int y = chartPixel(counts[static_cast<size_t>(b)] / countTop, bottom, top);
        for (int x = x0; x <= x1; ++x) drawChartLine(image, x, y, x, bottom - 1, chartGrey);
    }
    drawChartLine(image, left, bottom, right, bottom, chartWhite);
    drawChartLine(image, left, top, left, bottom, chartWhite);
    // The small allowance keeps the last tick, which the rounding errors of repeated adding could
    // push just past the axis end.
    for (double value = axisLow; value <= axisHigh + step * 1e-9; value += step) {
        int x = xOf(value);
        drawChartLine(image, x, bottom, x, bottom + 4, chartWhite);
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", value);
        drawChartText(image, x - chartTextWidth(text) / 2, bottom + 8, text, chartWhite);
    }
    drawChartText(image, (left + right) / 2 - chartTextWidth("apogee [m]") / 2, bottom + 30, "apogee [m]", chartWhite);
    drawChartText(image, 8, top - 24, "flights", chartWhite);

    // The percentiles: dashed lines with their names at the top.
    const struct {
        double value;
        const char* name;
    } marks[] = {{spread.apogee5, "5%"}, {spread.apogee50, "50%"}, {spread.apogee95, "95%"}};
    for (const auto& mark : marks) {
        if (!std::isfinite(mark.value)) continue;
        int x = xOf(mark.value);
        for (int y = top; y < bottom; y += 6) drawChartLine(image, x, y, x, std::min(y + 3, bottom - 1), chartYellow);
        drawRimmedChartText(image, x - chartTextWidth(mark.name) / 2, top - 18, mark.name, chartYellow);
    }
    int levelRow = 0;
    for (const Level& level : levels) {
        if (!std::isfinite(level.value)) continue;
        char text[64];
        // Each finite level gets its own text row, 18 pixels below the one before, so labels of a
        // limit and a target close together do not overlap.
        int y = top + 8 + 18 * levelRow++;
        // Tested against the rounded axis, so a level that did not join can still get a line if
        // the rounding reached it.
        if (level.value >= axisLow && level.value <= axisHigh) {
            int x = xOf(level.value);
            drawChartLine(image, x, top, x, bottom - 1, level.colour);
            std::snprintf(text, sizeof text, "%s %.0f", level.name, level.value);
            // The label stands right of its line, or left of it when it would run past the plot's
            // edge.
            int at = x + 4 + chartTextWidth(text) <= right ? x + 4 : x - 4 - chartTextWidth(text);
            drawRimmedChartText(image, at, y, text, level.colour);
        } else if (level.value > axisHigh) {
            std::snprintf(text, sizeof text, "%s %.0f >", level.name, level.value);
            drawRimmedChartText(image, right - chartTextWidth(text), y, text, level.colour);
        } else {
            std::snprintf(text, sizeof text, "< %s %.0f", level.name, level.value);
            drawRimmedChartText(image, left + 4, y, text, level.colour);
        }
    }
    // The title: the motor (printable ASCII), the flights and the percentiles.
    std::string name;
    // Bytes are taken as unsigned, so those from 0x80 up are plainly above the printable range.
    // Each becomes a question mark, so one multi-byte character can show as several.
    for (unsigned char c : row.motor->designation.substr(0, 16)) name += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    char title[160];
    std::snprintf(title, sizeof title, "%s, %d flights: 5%% %.0f m, median %.0f m, 95%% %.0f m", name.c_str(),
                  spread.runs, spread.apogee5, spread.apogee50, spread.apogee95);
    // A title too wide to be centred starts 8 pixels from the left edge instead of off the image.
    drawChartText(image, std::max(8, chartWidth / 2 - chartTextWidth(title) / 2), 8, title, chartWhite);
    return image;
}
