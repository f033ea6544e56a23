// The catalogue in the guide: a motor of the catalogue flies as its
// published file does, and the guide's catalogue filters and notes.
#include "guide/guide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const std::string source = RKT_SOURCE_DIR;

// The airframe of the README's examples: 56 mm, 1.2 kg, Cd 0.5, a 2 m rod.
Airframe readmeAirframe() {
    Airframe airframe{};
    airframe.referenceArea = areaFromDiameter(56);
    airframe.dryMass = 1.2;
    airframe.drag.machValues = {0};
    airframe.drag.cdValues = {0.5};
    return airframe;
}

double apogee(const Motor& motor) {
    FlightResult result{};
    flyRocket(guideRocket(motor, readmeAirframe()), FlightPlan{2, noValue}, result);
    return result.apogee;
}

// What the catalogue's entry holds against the published file.
enum EntryData {
    sameData,           // the file's curve and masses, to the catalogue's rounding
    otherPropellant,    // the file's curve, another propellant mass
    otherCurve,         // a curve of another test (another impulse)
};

TEST(CatalogueRoundTrip, ACatalogueMotorFliesAsItsPublishedFile) {
    Catalogue catalogue;
    std::string error;
    ASSERT_TRUE(readCatalogueFile(source + "/catalogue/thrustcurve-db.json", catalogue, error)) << error;
    // The files' delays and the catalogue's often disagree, and some
    // entries hold other data than the file: each side is stated, so that a
    // change of either shows.
    const struct {
        const char* file;
        const char* name;
        const char* fileDelays;
        const char* catalogueDelays;
        EntryData data;
    } motors[] = {
        {"tests/fixtures/motors/AMW_K475.eng", "AMW K475", "P", "", sameData},
        {"tests/fixtures/motors/Cesaroni_2772L640-P.eng", "Cesaroni L640", "P", "P", sameData},
        {"tests/fixtures/catalogue/Cesaroni_3618L995-P.eng", "Cesaroni L995", "0", "P", otherPropellant},
        {"tests/fixtures/catalogue/Cesaroni_7579M1520-P.eng", "Cesaroni M1520", "P", "", otherPropellant},
        {"tests/fixtures/motors/AeroTech_M1939W.eng", "AeroTech M1939W", "0", "P", otherPropellant},
        {"tests/fixtures/motors/Loki_K830-SF.eng", "Loki K830", "0", "", otherCurve},
        {"tests/fixtures/motors/AeroTech_E18.rse", "AeroTech E18", "4,8", "4,5,7", otherCurve},
    };
    for (const auto& m : motors) {
        std::vector<Motor> files;
        ASSERT_TRUE(readMotorFile(source + "/" + m.file, files, error)) << error;
        std::vector<const Motor*> found = findCatalogueMotors(catalogue.motors, m.name);
        ASSERT_EQ(found.size(), 1u) << m.name;
        const Motor& file = files[0];
        Motor entry = *found[0];
        EXPECT_EQ(impulseClass(totalImpulse(entry)), impulseClass(totalImpulse(file))) << m.name;
        EXPECT_EQ(entry.diameter, file.diameter) << m.name;
        EXPECT_EQ(entry.length, file.length) << m.name;
        EXPECT_EQ(file.delays, m.fileDelays) << m.name;
        EXPECT_EQ(entry.delays, m.catalogueDelays) << m.name;
        // 4 significant digits: the impulse within 0.01 % for the same curve.
        double impulseChange = std::fabs(totalImpulse(entry) - totalImpulse(file)) / totalImpulse(file);
        EXPECT_EQ(impulseChange < 1e-4, m.data != otherCurve) << m.name << ": " << impulseChange;
        if (m.data == otherCurve) continue;
        EXPECT_EQ(entry.propellantMass == file.propellantMass, m.data == sameData) << m.name;
        // The same data fly the same flight, to the rounding: with the file's
        // propellant mass where the catalogue gives another.
        entry.propellantMass = file.propellantMass;
        double fileApogee = apogee(file), entryApogee = apogee(entry);
        EXPECT_LT(std::fabs(entryApogee - fileApogee), 0.005 * fileApogee)
            << m.name << ": " << entryApogee << " m from the catalogue, " << fileApogee << " m from the file";
    }
}

TEST(CatalogueFilters, ProductionMakerTypeAndSparks) {
    Motor motor{};
    motor.fromCatalogue = true;
    motor.maker = "AMW";
    motor.makerName = "Animal Motor Works";
    motor.motorType = "hybrid";
    GuideSettings settings;
    EXPECT_TRUE(catalogueFits(motor, settings));
    EXPECT_EQ(notesText(catalogueNotes(motor)), "hybrid");
    motor.outOfProduction = true;
    motor.sparky = true;
    EXPECT_FALSE(catalogueFits(motor, settings));
    EXPECT_EQ(notesText(catalogueNotes(motor)), "out-of-production sparky hybrid");
    settings.allMotors = true;
    EXPECT_TRUE(catalogueFits(motor, settings));
    settings.noSparky = true;
    EXPECT_FALSE(catalogueFits(motor, settings));
    settings.noSparky = false;
    settings.maker = "animal motor works";
    EXPECT_TRUE(catalogueFits(motor, settings));
    settings.maker = "Loki";
    EXPECT_FALSE(catalogueFits(motor, settings));
    settings.maker.clear();
    settings.motorType = "reload";
    EXPECT_FALSE(catalogueFits(motor, settings));
    // A motor file says no type: --type leaves it out, the rest keep it.
    Motor file{};
    file.maker = "AMW";
    EXPECT_FALSE(catalogueFits(file, settings));
    settings.motorType.clear();
    settings.noSparky = true;
    EXPECT_TRUE(catalogueFits(file, settings));
    EXPECT_EQ(catalogueNotes(file), 0);
}

}  // namespace
