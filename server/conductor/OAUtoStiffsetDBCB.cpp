/*
 * Answers client requests to list, read, store, delete, export, copy and rename rigid bodies. Each
 * handler fetches the database from the controller, makes its checks and sends the outcome through
 * rbDBComm(), with database codes passed on by number. Storing and deleting test the file name and
 * the reference frame before the database is touched. A rename is built from read, backup, delete
 * and add, so it sends a deletion event as well as its own reply. Nothing is remembered between
 * requests.
 */
#include "server/conductor/OAUtoStiffsetDBCB.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/shared_ptr.hpp>
#include <list>

#include "bodies/stiffset/Stiffset.h"
#include "bodies/stiffset/StiffsetExchange.h"
#include "comm/doortalk/StiffsetDBToUCB.h"
#include "frame/RBCoordSystem.h"
#include "frame/StiffsetDB.h"
#include "server/conductor/AppSettings.h"
#include "server/conductor/ConductorLog.h"
#include "server/conductor/LocalTime.h"
#include "server/conductor/OACtrl.h"
#include "server/conductor/PathPolicy.h"
#include "support/admin/FileTools.h"

namespace {

// The database's codes and the service's own.
const OAData::DBResult kSuccess = static_cast<OAData::DBResult>(StiffsetDB::Success);
const OAData::DBResult kUnknownId = static_cast<OAData::DBResult>(StiffsetDB::UnknownId);
const OAData::DBResult kIdExists = static_cast<OAData::DBResult>(StiffsetDB::IdExists);
const OAData::DBResult kNotWritten = static_cast<OAData::DBResult>(StiffsetDB::FileWriteError);
const OAData::DBResult kExportFailed = OAData::DBFailure9;
const OAData::DBResult kReferenceFrame = OAData::DBIsReferenceFrame;
const OAData::DBResult kPathRefused = OAData::DBPathRefused;

// The cast keeps the number, so the two enumerations must agree in value for the codes the
// database returns.
OAData::DBResult code(StiffsetDB::Result r)
{
    return static_cast<OAData::DBResult>(r);
}

}  // namespace

OAUtoStiffsetDBCB::~OAUtoStiffsetDBCB() = default;

// Without a database (its folder is missing) every id is unknown.

bool OAUtoStiffsetDBCB::isReference(const std::string& id) const
{
    // The frame is fetched on each call, so a change of reference frame counts from the next
    // request on.
    return id == _ctrl.getRefFrame()->getStiffset().getId();
}

void OAUtoStiffsetDBCB::onListRigidBodies()
{
    std::list<unsigned> counts;
    std::list<std::string> ids;
    // getList() returns the ids and fills the counts, so the two lists belong together. Without a
    // database both stay empty and the client gets an empty list, not an error.
    if (const boost::shared_ptr<StiffsetDB> db = _ctrl.getStiffsetDb()) ids = db->getList(counts);
    _ctrl.rbDBComm()->onStiffsetList(ids, counts);
}

void OAUtoStiffsetDBCB::onGetStiffset(const std::string& id)
{
    const boost::shared_ptr<StiffsetDB> db = _ctrl.getStiffsetDb();
    Rb::Stiffset body;
    // The body is sent only when the read succeeded. The error event carries the code but not the
    // id.
    const OAData::DBResult result = db ? code(db->getRB(id, body)) : kUnknownId;
    if (result == kSuccess)
        _ctrl.rbDBComm()->onStiffsetInfo(id, body);
    else
        _ctrl.rbDBComm()->onStiffsetError(result);
}

void OAUtoStiffsetDBCB::onSetStiffset(const std::string& id, const Rb::Stiffset& body)
{
    const boost::shared_ptr<StiffsetDB> db = _ctrl.getStiffsetDb();
    // Remains the answer when no test below matches and there is no database. The tests run in
    // order, so the reference frame's id gives kReferenceFrame even without a database.
    OAData::DBResult result = kUnknownId;
    unsigned count = 0;
    // The body is stored under its own id.
    if (!conductor::isPlainFileName(id) || !conductor::isPlainFileName(body.getId()))
        result = kNotWritten;
    else if (isReference(id) || isReference(body.getId()))
        result = kReferenceFrame;
    else if (db)
        result = code(db->setRB(body));
    // Read back only after a successful store; with a failure the reply carries a count of 0.
    if (result == kSuccess) count = db->targetCount(id);
    _ctrl.rbDBComm()->onStiffsetModified(id, count, result);
}

void OAUtoStiffsetDBCB::onDelStiffset(const std::string& id)
{
    const boost::shared_ptr<StiffsetDB> db = _ctrl.getStiffsetDb();
    // Same order of tests as in onSetStiffset: name, reference frame, database. The body in use as
    // reference frame is thus never handed to delRB() here.
    OAData::DBResult result = kUnknownId;
    if (!conductor::isPlainFileName(id))
        result = kNotWritten;
    else if (isReference(id))
        result = kReferenceFrame;
    else if (db)
        result = code(db->delRB(id));
    _ctrl.rbDBComm()->onStiffsetDeleted(id, result);
}

void OAUtoStiffsetDBCB::onExportStiffset(const std::string& id, const std::string& path)
{
    LOG4CPLUS_TRACE(conductorLogger(),
                    "OAUtoStiffsetDBCB::onExportStiffset begin (strStiffsetId = '"
                        << id << "' /  strFilePath = '" << path << "'");
    const boost::shared_ptr<StiffsetDB> db = _ctrl.getStiffsetDb();
    const boost::shared_ptr<AppSettings> tree = _ctrl.settings();
    // Without a data tree no folder is allowed.
    std::string target;
    // checkClientPath() reports a refusal by throwing. The catch turns it into an empty target,
    // the same state as having no data tree, so one test covers both.
    try {
        if (tree)
            target = conductor::checkClientPath(path, conductor::clientPathRoots(*tree),
                                                conductor::PathUse::Write);
    } catch (const Error&) {
        target.clear();  // logged by the policy
    }
    if (target.empty()) {
        // The client learns that the path was refused, not only that no
        // file was written.
        _ctrl.rbDBComm()->onStiffsetExported(id, kPathRefused);
        return;
    }
    Rb::Stiffset body;
    // The path is settled before the database is read, so a refused path is reported even when the
    // id is unknown too.
    const OAData::DBResult result = db ? code(db->getRB(id, body)) : kUnknownId;
    if (result != kSuccess) {
        _ctrl.rbDBComm()->onStiffsetExported(id, result);
    } else {
        // The format follows the path as the client sent it, while the file goes to the checked
        // target. Only an exact ".txt" gives text; anything else gives CSV.
        const bool exported = admin::getFileNameExtension(path) == ".txt"
                                  ? Rb::exportToTxt(body, target)
                                  : Rb::exportToCsv(body, target);
        _ctrl.rbDBComm()->onStiffsetExported(id, exported ? kSuccess : kExportFailed);
    }
    LOG4CPLUS_TRACE(conductorLogger(), "OAUtoStiffsetDBCB::onExportStiffset end");
}

void OAUtoStiffsetDBCB::onCopyStiffset(const std::string& id, const std::string& sourceId,
                                       bool rename)
{
    const boost::shared_ptr<StiffsetDB> db = _ctrl.getStiffsetDb();
    const boost::shared_ptr<oisa::StiffsetDBToUCB> events = _ctrl.rbDBComm();
    // Both ids name files of the rigid-body folder.
    if (!conductor::isPlainFileName(id) || !conductor::isPlainFileName(sourceId)) {
        events->onStiffsetCopied(sourceId, 0, kNotWritten, rename);
        return;
    }
    // A plain copy leaves the source in place, so it needs neither the reference frame test nor a
    // backup. Success is reported under the new id, failure under the source id with a count of 0.
    if (!rename) {
        const OAData::DBResult result = db ? code(db->copyRB(id, sourceId)) : kUnknownId;
        if (result == kSuccess)
            events->onStiffsetCopied(id, db->targetCount(id), kSuccess, false);
        else
            events->onStiffsetCopied(sourceId, 0, result, false);
        return;
    }

    const auto fail = [&](OAData::DBResult result) {
        events->onStiffsetCopied(sourceId, 0, result, true);
    };
    // These refusals all come before the first change on disk. Renaming "A" to "A" passes this
    // test and stops at the next one with kIdExists.
    if (!db || !db->exist(sourceId)) return fail(kUnknownId);
    if (db->exist(id)) return fail(kIdExists);
    if (isReference(sourceId)) return fail(kReferenceFrame);
    Rb::Stiffset body;
    // The body must be in memory before the source is deleted, because this object is what gets
    // added under the new id.
    const OAData::DBResult read = code(db->getRB(sourceId, body));
    if (read != kSuccess) return fail(read);
    // Nothing is deleted without a backup of the source's file.
    const std::string backup =
        db->createFilePathTo(sourceId + "_" + conductor::isoBasic(conductor::localNow()));
    // A failed copy ends the rename here, with the source still in the database.
    if (!admin::copyFile(db->createFilePathTo(sourceId), backup)) return fail(kNotWritten);
    const OAData::DBResult deleted = code(db->delRB(sourceId));
    // Sent whatever the outcome of the deletion, so clients hear about the old id before the reply
    // to the rename itself.
    events->onStiffsetDeleted(sourceId, deleted);
    if (deleted != kSuccess) return fail(deleted);
    body.setId(id);
    const OAData::DBResult added = code(db->addRB(body));
    if (added != kSuccess) return fail(added);  // the backup stays
    // The backup goes only after the new entry has been added.
    admin::eraseFile(backup);
    events->onStiffsetCopied(id, db->targetCount(id), kSuccess, true);
}
