// Usage: node validate.js MODULES_FOLDER FILE.sarif — exit 0 when the log is valid SARIF 2.1.0.
'use strict';
const path = require('path');
const fs = require('fs');

const modules = path.resolve(process.argv[2]);
const Ajv = require(path.join(modules, 'ajv'));
const schema = require(path.join(modules, '@microsoft/jest-sarif/lib/schemas/sarif-2.1.0-rtm.5.json'));
const draft4 = require(path.join(modules, 'ajv/lib/refs/json-schema-draft-04.json'));

const ajv = new Ajv({ schemaId: 'auto', allErrors: true, format: 'full' });
ajv.addMetaSchema(draft4);
const validate = ajv.compile(schema);
const log = JSON.parse(fs.readFileSync(process.argv[3], 'utf8'));
if (!validate(log)) {
  console.error(JSON.stringify(validate.errors, null, 2));
  process.exit(1);
}
console.log('valid SARIF 2.1.0');
